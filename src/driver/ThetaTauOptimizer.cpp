/*
 * Scores theta/tau chains and writes the best one kept by a search as a PDB decoy. A plain decoy
 * is rebuilt from mBestStructure into full residues, formatted in memory and then published under
 * a drawn number; a run with refinement segments goes to writeMergedDecoy instead.
 */
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"
#include "driver/DecoyOutput.h"
#include "scoring/ScoringFunction.h"
#include "structure/FB5Cluster.h"

#include <iostream>
#include <sstream>

ThetaTauOptimizer::ThetaTauOptimizer() = default;

ThetaTauOptimizer::ThetaTauOptimizer(const std::string& proteinName) : ConformationOptimizer(proteinName) {}

ThetaTauOptimizer::~ThetaTauOptimizer() = default;

double ThetaTauOptimizer::calcEnergy() { return mainTerm().evaluate(mProteinSeq, mSecStruSeq, mStructure); }

// Scores with the main term alone, whereas calcEnergy2 goes through evaluate directly.
double ThetaTauOptimizer::calcEnergy(std::vector<RESIDUE>& protein, int start) {
    return mainTerm().evaluate(mProteinSeq, mSecStruSeq, protein, start);
}

double ThetaTauOptimizer::calcEnergy2(std::vector<RESIDUE>& protein, int start) {
    return evaluate(mProteinSeq, mSecStruSeq, protein, start);
}

void ThetaTauOptimizer::writeDecoyAtom(std::ostream& ofile, int res_seq, const std::string& residue, int atm_seq,
                                       const std::string& atom, double x, double y, double z) {
    writeDecoyAtomRecord(ofile, res_seq, residue, atm_seq, atom, x, y, z);
}

void ThetaTauOptimizer::writeDecoy(const std::string& outdir) {
    if (!refine_segments.empty()) {
        writeMergedDecoy(outdir);
        return;
    }
    // The drawn number replaces randomSeed, so the next decoy's draw starts from this one.
    randomSeed = static_cast<int>(drawDecoyNumber(static_cast<std::uint32_t>(randomSeed)));
    std::string name = decoyFileName(outdir, mProteinName, static_cast<std::uint32_t>(randomSeed));

    std::vector<RESIDUE> protein;
    GetConformation(mProteinSeq, mBestStructure, protein);

    DecoyFile file(name);
    {
        // The whole text is built before anything is written, so a value too wide for its columns
        // ends the run, naming the file, without half a decoy in it.
        std::ostringstream out;
        try {
            writeEnergyRemarks(out, mEnergy, mScoringFunction);
            writeLabelRemark(out, mBestLabel);
            writeBackboneAtoms(out, mProteinSeq, protein);
        } catch (const PdbFieldOverflow& e) {
            throw FatalError(name + ": " + e.what());
        }
        file.write(out.str());
    }
    name = publishDecoy(file, outdir, mProteinName, name, randomSeed);
    std::cout << " file= " << name << std::endl;
}
