/*
 * Loads the given model or models into the optimizer, marks the residues to resample, and starts
 * the merge when one is asked for. prepareRefinement changes the optimizer's trace, labels, bond
 * lengths and segments, and returns the angles, distances and Cα positions that runMerge passes
 * on, so it has to run before runMerge. The helpers before it read and measure models and turn a
 * degenerate trace or an ineffective segment choice into a message the user can act on. Input that
 * cannot be used ends in FatalError.
 */
#include "driver/RefinementRun.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "driver/SegmentFile.h"
#include "driver/ThetaTauOptimizer.h"
#include "structure/PdbModelReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

typedef ConformationOptimizer::Vector3 Vector3;

// The model's residues and angles; it must match the protein residue for residue.
std::vector<RESIDUE> readModel(const std::string& file, const char* what, int proteinSize,
                               std::vector<ConformationOptimizer::Vector2>& angles, std::ostream& log) {
    std::vector<RESIDUE> residues;
    if (GetConformation(file, residues, angles, log) < 0) throw FatalError(file + ": cannot read the " + what);
    // The exact match matters because calcLSP itself refuses only a model that is too long; a
    // shorter one would overwrite just the front of the optimizer's trace.
    if (residues.size() != static_cast<std::size_t>(proteinSize))
        throw FatalError(file + ": the " + what + " has " + std::to_string(residues.size()) +
                         " residues; the protein has " + std::to_string(proteinSize));
    return residues;
}

// A residue without a Cα is placed at the origin, the same substitute calcLSP uses, so
// degenerateAt examines the points that ReAngle saw.
Vector3 calpha(const RESIDUE& residue) {
    const ATOM* ca = residue.findAtom("CA");
    if (!ca) return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(static_cast<float>(ca->x), static_cast<float>(ca->y), static_cast<float>(ca->z));
}

// Works on the atoms' own coordinates rather than through calpha, whose conversion to float would
// round them. A missing Cα counts as the origin here too.
double calphaDistance(const RESIDUE& a, const RESIDUE& b) {
    const ATOM* p = a.findAtom("CA");
    const ATOM* q = b.findAtom("CA");
    const double px = p ? p->x : 0.0, py = p ? p->y : 0.0, pz = p ? p->z : 0.0;
    const double qx = q ? q->x : 0.0, qy = q ? q->y : 0.0, qz = q ? q->z : 0.0;
    return std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy) + (pz - qz) * (pz - qz));
}

// Why the model's Cα give position j no frame (ReAngle tests Cα j-1 and j,
// j and j+1 for coincidence and j-2, j-1, j for a line), residues counted
// from 1 in the file's order. An unreadable coordinate reads as 0, so such
// a residue usually shows as a Cα at the origin.
std::string degenerateAt(const std::string& file, const std::vector<RESIDUE>& residues, int j) {
    auto name = [&](int k) {
        return std::to_string(k + 1) + " (" + residues[static_cast<std::size_t>(k)].name + ")";
    };
    const std::string start = file + ": the Cα trace is degenerate at residue " + name(j) + ": ";
    for (int k = j - 2; k <= j + 1; ++k) {
        const Vector3 a = calpha(residues[static_cast<std::size_t>(k)]);
        // Tested before the comparisons, since a NaN equals nothing and would end up reported as
        // three Cα on one line.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z))
            return start + "the Cα of residue " + name(k) + " has a coordinate that is not a finite number";
    }
    // Each k stands for the pair k-1 and k, so j = 5 tests 4-5, 5-6, then 3-4. The last pair
    // matters for j = 2: at a higher j, ReAngle would already have stopped on it at an earlier
    // position.
    for (const int k : {j, j + 1, j - 1}) {
        const Vector3 a = calpha(residues[static_cast<std::size_t>(k - 1)]);
        const Vector3 b = calpha(residues[static_cast<std::size_t>(k)]);
        if (a == b) {
            std::ostringstream point;
            point << "(" << a.x << ", " << a.y << ", " << a.z << ")";
            return start + "the Cα of residues " + name(k - 1) + " and " + name(k) + " are both at " + point.str() +
                   " (residues counted from 1 in the file)";
        }
    }
    return start + "the Cα of residues " + name(j - 2) + ", " + name(j - 1) + " and " + name(j) +
           " lie on one line (residues counted from 1 in the file)";
}

// "21-25, 40 and 45-47": the runs of the listed positions, counted from 1.
std::string positionRuns(const std::vector<int>& positions) {
    // Expects ascending positions without repeats. For 20 to 24, 39 and 44 to 46, the inner loop
    // moves e from 0 to 4 and gives "21-25", then "40" stands alone, then "45-47" follows.
    std::vector<std::string> runs;
    for (std::size_t k = 0; k < positions.size();) {
        std::size_t e = k;
        while (e + 1 < positions.size() && positions[e + 1] == positions[e] + 1) ++e;
        runs.push_back(std::to_string(positions[k] + 1) +
                       (e > k ? "-" + std::to_string(positions[e] + 1) : std::string()));
        k = e + 1;
    }
    std::string text;
    for (std::size_t k = 0; k < runs.size(); ++k)
        text += (k == 0 ? "" : k + 1 == runs.size() ? " and " : ", ") + runs[k];
    return text;
}

}  // namespace

// Warns about marked residues that lie between the first and last kept ones, since that whole span
// is copied from the model. In kept, 1 means kept and 0 marked. For 0 1 1 0 1 0, a is 1 and b is
// 4, so the notice names residue 4 inside residues 2-5. The result is empty when nothing is kept
// or no marked residue lies inside.
std::string keptBlockNotice(const std::vector<int>& kept, const std::string& model) {
    const auto first = std::find(kept.begin(), kept.end(), 1);
    if (first == kept.end()) return "";
    const int a = static_cast<int>(first - kept.begin());
    // The search from the back cannot fail, because the one from the front has already found a 1.
    const int b = static_cast<int>(kept.rend() - std::find(kept.rbegin(), kept.rend(), 1)) - 1;
    std::vector<int> inside;
    for (int i = a + 1; i < b; ++i)
        if (kept[static_cast<std::size_t>(i)] == 0) inside.push_back(i);
    if (inside.empty()) return "";
    // A marked residue before a or after b leaves a chain end to rebuild; without one, the longer
    // warning is added.
    const bool endMarked = a > 0 || b + 1 < static_cast<int>(kept.size());

    const bool one = inside.size() == 1;
    std::string line = std::string("warning: marked residue") + (one ? " " : "s ") + positionRuns(inside) +
                       (one ? " lies" : " lie") + " inside residues " + std::to_string(a + 1) + "-" +
                       std::to_string(b + 1) + ", which every written model copies from " + model + ": " +
                       (one ? "it keeps" : "they keep") + " that model's positions";
    if (!endMarked)
        line += ", and with no marked residue at a chain end every written model will equal that model's Cα trace";
    return line + " (residues counted from 1)";
}

void checkRefinementSettings(const RunSettings& settings) {
    if (!settings.merge_pdb.empty() && settings.refine_pdb.empty())
        throw FatalError("tessarin: -M merges onto a refinement model; it needs -R");
}

// Without a merge model, angles and bond lengths come from the refinement model. With one, they
// come from the merge model, and the refinement model supplies only the Cα positions to merge
// onto. Bond lengths are appended, so presetBondLengths should be empty on entry.
RefinementInputs prepareRefinement(ConformationOptimizer& optimizer, const RunSettings& settings, std::ostream& log) {
    RefinementInputs inputs;
    const int n = optimizer.proteinSize();
    std::vector<RESIDUE> residues;
    if (settings.merge_pdb.empty()) {
        residues = readModel(settings.refine_pdb, "refinement model", n, inputs.angles, log);
        // Called for its side effects: it stores the trace and labels, and true makes it return
        // before scoring. It must precede ReAngle, which computes its unit vectors from that
        // stored trace.
        optimizer.calcLSP(residues, true);
        try {
            optimizer.ReAngle();
        } catch (const DegenerateTrace& e) {
            throw FatalError(degenerateAt(settings.refine_pdb, residues, e.position()));
        }
        // Entry k-1 holds the distance between residues k-1 and k, so n residues give n-1 entries
        // and the last residue has none.
        for (std::size_t k = 1; k < residues.size(); ++k)
            optimizer.presetBondLengths.push_back(calphaDistance(residues[k - 1], residues[k]));
    } else {
        const std::vector<RESIDUE> merge = readModel(settings.merge_pdb, "merge model", n, inputs.angles, log);
        optimizer.calcLSP(merge, true);
        optimizer.bMergePDB = true;
        for (std::size_t k = 1; k < merge.size(); ++k) {
            const double d = calphaDistance(merge[k - 1], merge[k]);
            optimizer.presetBondLengths.push_back(d);
            // This second copy keeps the measured distances, whatever applySegments later does to
            // presetBondLengths.
            inputs.bondlenList.push_back(d);
        }
        // Takes the refinement model's angles, which are dropped so that inputs.angles keeps those
        // of the merge model.
        std::vector<ConformationOptimizer::Vector2> scratch;
        residues = readModel(settings.refine_pdb, "refinement model", n, scratch, log);
        for (const RESIDUE& r : residues) inputs.initCAs.push_back(calpha(r));
    }

    if (settings.segments_file.empty())
        throw FatalError("tessarin: -R needs a segment file (-S) that marks the residues to resample");
    std::ifstream in = openInputFile(settings.segments_file);
    if (!in) throw FatalError(settings.segments_file + ": cannot open the segment file");
    const SegmentAlignment alignment = readSegmentFile(in, log);
    // Has to follow the filling of presetBondLengths, whose entries it works on; keptResidues
    // later takes an entry of -1.0, or a place in refine_segments, as a marked residue.
    applySegments(alignment.first, static_cast<int>(residues.size()), settings.segments_file,
                  optimizer.presetBondLengths, optimizer.refine_segments, log);
    // Only the theta/tau decoys are merged onto the model.
    if (const auto* thetaTau = dynamic_cast<const ThetaTauOptimizer*>(&optimizer)) {
        const std::string notice = keptBlockNotice(thetaTau->keptResidues(residues.size()), settings.refine_pdb);
        if (!notice.empty()) log << notice << std::endl;
    }
    return inputs;
}

// Expects the inputs prepareRefinement returned for the same optimizer. mergeDecoy does not
// overwrite: if the "m_" file already exists, the run ends with FatalError.
void runMerge(ConformationOptimizer& optimizer, const RunSettings& settings, const RefinementInputs& inputs) {
    ThetaTauOptimizer* thetaTau = dynamic_cast<ThetaTauOptimizer*>(&optimizer);
    if (!thetaTau) throw FatalError("tessarin: -M merges theta/tau models only; it cannot be used with -m phipsi");
    thetaTau->mergeDecoy("m_" + settings.merge_pdb, inputs.angles, inputs.bondlenList, inputs.initCAs);
}
