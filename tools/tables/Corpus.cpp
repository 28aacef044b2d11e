/*
 * Reads chains from the text corpus and builds full residues for them. Parsing fills name,
 * sequence, ss and trace and leaves residues empty, so assembleCorpus has to run before anything
 * uses the atoms. A malformed line ends the read through failInput with the source and line
 * number, so no partial corpus is returned.
 */
#include "Corpus.h"

#include "common/FatalError.h"
#include "common/TextInput.h"
#include "structure/BackboneAssembler.h"

#include <cmath>
#include <fstream>
#include <sstream>

std::vector<CorpusChain> readCorpus(std::istream& in, const std::string& source) {
    std::vector<CorpusChain> chains;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) { failInput(source + ":" + std::to_string(lineNo), what); };
    while (readLine(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream header(line);
        std::string word;
        CorpusChain chain;
        long n = -1;
        if (!(header >> word >> chain.name >> n) || word != "chain" || n < 1)
            fail("expected \"chain <name> <number of residues>\", found \"" + line + "\"");
        // Blank and "#" lines are skipped only between chains: from here the next n lines are each
        // read as a residue row, so a blank one among them is an error.
        for (long i = 0; i < n; ++i) {
            if (!readLine(in, line)) fail("chain " + chain.name + " ends after " + std::to_string(i) + " of " +
                                          std::to_string(n) + " residues");
            ++lineNo;
            std::istringstream row(line);
            std::string letter, state;
            double x, y, z;
            if (!(row >> letter >> state >> x >> y >> z) || letter.size() != 1 || state.size() != 1 ||
                !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                fail("expected \"<residue letter> <H|E|C> <x> <y> <z>\", found \"" + line + "\"");
            chain.sequence += letter[0];
            chain.ss += state[0];
            chain.trace.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

std::vector<CorpusChain> readCorpusFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) failInput(path, "cannot open the corpus file");
    return readCorpus(in, path);
}

void assembleCorpus(std::vector<CorpusChain>& chains, const std::string& assemblyDir) {
    BackboneAssembler assembler;
    const std::string bbq = assemblyDir + "/BBQ.dat";
    // Opened only as a test, so that a wrong assembly folder is reported with the path before the
    // assembler loads anything.
    if (!std::ifstream(bbq)) failInput(bbq, "cannot open the BBQ table");
    assembler.LoadBBQ(bbq);
    assembler.LoadRamaTypology(assemblyDir + "/RamaTypology.par");
    assembler.ReadSideChainComm(assemblyDir + "/sidechain.comm");
    for (CorpusChain& c : chains) {
        // Emptied first, so a corpus can be assembled again without residues of the earlier pass.
        c.residues.clear();
        assembler.GetConformation(c.sequence, c.trace, c.residues);
    }
}
