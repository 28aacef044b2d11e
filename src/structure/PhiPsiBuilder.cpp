/*
 * Builds a BALL protein from a one-letter sequence and its (phi, psi) pairs. The constructor opens
 * the fragment database once, and each build lends it to a fresh peptide builder, so one object
 * serves many builds. Letters and lengths are checked before BALL sees them, and the BALL
 * exceptions caught here are rethrown as FatalError. The caller's pointer is written only after
 * success.
 */
#include "structure/PhiPsiBuilder.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <BALL/COMMON/exception.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/STRUCTURE/fragmentDB.h>
#include <BALL/STRUCTURE/peptideBuilder.h>

#include "common/FatalError.h"

namespace {

// BALL builds a residue for any letter, but one it has no fragment for lacks
// atoms, and at the chain end crashes the builder; only the standard twenty pass.
bool isStandardAminoAcid(char letter) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // strchr also finds the terminating zero of its string, so a zero byte would pass without the
    // first test.
    return upper != '\0' && std::strchr("ACDEFGHIKLMNPQRSTVWY", upper) != nullptr;
}

}  // namespace

PhiPsiBuilder::PhiPsiBuilder() {
    try {
        mFragmentDB.reset(new BALL::FragmentDB(""));
    } catch (const BALL::Exception::GeneralException& e) {
        const char* path = std::getenv("BALL_DATA_PATH");
        throw FatalError(std::string("cannot open BALL's fragment database (BALL_DATA_PATH=") +
                         (path ? path : "unset") + "): " + e.getMessage());
    }
}

// Defined here because unique_ptr needs the complete FragmentDB to delete it, and the header only
// declares that class.
PhiPsiBuilder::~PhiPsiBuilder() = default;

void PhiPsiBuilder::build(const std::string& seq, const std::vector<Vector2>& angles,
                          BALL::Protein** protein) {
    const std::size_t n = angles.size();
    if (seq.size() < n) {
        throw FatalError("peptide build: " + std::to_string(n) + " angle pairs but a sequence of " +
                         std::to_string(seq.size()) + " residues");
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!isStandardAminoAcid(seq[i])) {
            throw FatalError(std::string("peptide build: residue ") + std::to_string(i) + " '" +
                             seq[i] + "' is not one of the 20 standard amino acids");
        }
    }
    // BALL's builder refuses an empty descriptor list and returns nothing.
    if (n == 0) {
        *protein = new BALL::Protein(mProteinName);
        return;
    }

    std::vector<BALL::Peptides::AminoAcidDescriptor> descriptors(n);
    for (std::size_t i = 0; i < n; ++i) {
        descriptors[i].setAminoAcidType(BALL::String(seq[i]));
        // The second argument tells BALL::Angle that the value is in radians.
        descriptors[i].setPhi(BALL::Angle(angles[i].x, true));
        descriptors[i].setPsi(BALL::Angle(angles[i].y, true));
    }
    BALL::Peptides::PeptideBuilder builder(descriptors);
    builder.setProteinName(mProteinName);
    builder.setFragmentDB(mFragmentDB.get());
    // Held locally so that a throw below leaves *protein as the caller had it.
    BALL::Protein* built = nullptr;
    try {
        built = builder.construct();
    } catch (const BALL::Exception::GeneralException& e) {
        throw FatalError(std::string("peptide build: BALL ") + e.getName() + ": " + e.getMessage());
    }
    if (!built) throw FatalError("peptide build: BALL's peptide builder returned no protein");
    *protein = built;
}
