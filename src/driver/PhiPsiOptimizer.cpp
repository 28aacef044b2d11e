/*
 * Scores phi/psi conformations and writes the best one kept as a decoy file. The calcEnergy
 * overloads go through mainTerm() alone, while calcEnergy2 goes through evaluate. A model must
 * have been handed to setBestProtein before writeDecoy is called, or the write is refused.
 */
#include "driver/PhiPsiOptimizer.h"

#include "common/FatalError.h"
#include "driver/DecoyOutput.h"
#include "scoring/ScoringFunction.h"
#include "structure/MCsampler.h"
#include "structure/PhiPsiCluster.h"

#include <BALL/FORMAT/PDBFile.h>
#include <BALL/KERNEL/protein.h>

#include <cerrno>

PhiPsiOptimizer::PhiPsiOptimizer() { mMarkEndsUndrawn = false; }

PhiPsiOptimizer::PhiPsiOptimizer(const std::string& proteinName) : ConformationOptimizer(proteinName) {
    mMarkEndsUndrawn = false;
}

PhiPsiOptimizer::~PhiPsiOptimizer() = default;

double PhiPsiOptimizer::calcEnergy() { return mainTerm().evaluate(mProteinSeq, mSecStruSeq, mStructure); }

double PhiPsiOptimizer::calcEnergy(std::vector<RESIDUE>& protein, int start) {
    return mainTerm().evaluate(mProteinSeq, mSecStruSeq, protein, start);
}

double PhiPsiOptimizer::calcEnergy2(std::vector<RESIDUE>& protein, int start) {
    return evaluate(mProteinSeq, mSecStruSeq, protein, start);
}

void PhiPsiOptimizer::setBestProtein(std::unique_ptr<BALL::Protein> protein) { mBestProtein = std::move(protein); }

void PhiPsiOptimizer::writeDecoy(const std::string& pdbfile) {
    if (!mBestProtein) throw FatalError(pdbfile + ": no phi/psi model has been kept to write as a decoy");
    // The drawn number replaces randomSeed, so the file name and the published record carry the
    // same one, and the next decoy draws from it.
    randomSeed = static_cast<int>(drawDecoyNumber(static_cast<std::uint32_t>(randomSeed)));
    std::string name = decoyFileName(pdbfile, mProteinName, static_cast<std::uint32_t>(randomSeed));

    DecoyFile file(name);
    try {
        errno = 0;  // BALL's stream leaves the reason of a failed write here
        BALL::PDBFile out(file.temporaryPath(), std::ios::out);
        out.write(*mBestProtein);
        // Closed before the stream is tested, so that an error while flushing counts as a failed
        // write.
        out.close();
        file.checkWritten(!out.fail());
    } catch (const BALL::Exception::GeneralException& e) {
        throw FatalError(name + ": cannot write the decoy file (" + std::string(e.getMessage()) + ")");
    }
    publishDecoy(file, pdbfile, mProteinName, name, randomSeed);
}
