// The tagged training and test files of cnftrain (context predicates, each
// row ended by its label), read at label order 1 and 2, then the
// dictionary and the features the trainer builds from them.
#include "FuzzSupport.h"

#include "cnf/data.h"
#include "cnf/dictionary.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (int order : {1, 2}) {
        fuzz::guarded([&] {
            option opt;
            opt.order = order;
            opt.lfostr = "d0";
            ::data dt(&opt);
            std::istringstream training(bytes);
            dt.read_trndata(training, "train.tagged");
            std::istringstream test(bytes);
            dt.read_tstdata(test, "test.tagged");
            if (!dt.ptrndata || dt.ptrndata->empty()) return;
            dictionary dict(&dt, &opt);
            dict.dict_gen();
            featuregen fgen(&opt, &dict, &dt);
            fgen.gen_features();
        });
    }
    return 0;
}
