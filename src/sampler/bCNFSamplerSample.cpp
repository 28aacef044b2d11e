// Gated CNF sampler, first build: the segment draw by model order. tessarin2
// links its own dispatch (reseeding before every draw, its order-2 sampler).
#include "sampler/bCNFSampler.h"

void bCNFSampler::sample(std::vector<std::string>& names, int start, int end) {
    switch (nModel) {
        case 1:
            CheckAllowSet();
            sample1order(names, start, end);
            break;
        case 2:
            CheckAllowSet();
            sample2order(names, start, end);
            break;
        case 3:
            sample3order(names, start, end);
            break;
        default:
            break;
    }
}
