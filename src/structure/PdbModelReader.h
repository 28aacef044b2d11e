// Readers of whole PDB models (through BALL's PDBFile): the refinement and
// merge models as residues plus Cα (theta, tau) angles, and the native
// structure as a Cα trace with its first residue number. Lines of any length
// are read (the decoys' label remark is longer than BALL's line buffer); a
// file BALL's parser would crash on is refused naming its line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <BALL/MATHS/vector2.h>
#include <BALL/MATHS/vector3.h>

#include "common/Residue.h"

// Walks the residues of every chain in file order, ATOM and HETATM records
// alike. Each residue becomes a RESIDUE (seq = running index) holding its
// N, O, CA, CB, C, NH and HN atoms, with (0, 0, 0) placeholders for a missing
// CB (not GLY), C, O and N. The walk ends at a residue whose name is shorter
// than three letters (an ion) or that has no CA (a water). g_angle gets one
// (theta, tau) per residue in radians: theta the Cα virtual bond angle, tau
// the Cα virtual torsion, both 0 where undefined (chain ends, coinciding Cα).
// The first CA of a residue is its Cα. Progress goes to log.
// Returns 1, or -1 when the file cannot be found (g_backbone emptied,
// g_angle untouched). Other BALL failures end the run (FatalError).
int GetConformation(const std::string& pdb_file, std::vector<RESIDUE>& g_backbone,
                    std::vector<BALL::TVector2<float>>& g_angle, std::ostream& log);
int GetConformation(const std::string& pdb_file, std::vector<RESIDUE>& g_backbone,
                    std::vector<BALL::TVector2<float>>& g_angle);

// The native structure for the optimizer: mStructureNative = the first CA of
// every residue in file order (residues without CA skipped; the walk ends at
// a name shorter than three letters), mNativeStart = the leading number of the
// first residue's ID. Returns 1, or -1 when the file cannot be found, when
// it cannot be given to BALL or BALL cannot read it, or when it is cut short
// (it ends, without a line end, inside an atom record whose columns 31-54
// are not three numbers): mStructureNative emptied, mNativeStart untouched, one line on log
// naming the file. A file without residues leaves mNativeStart untouched too.
int readNativeConformation(const std::string& pdb_file,
                           std::vector<BALL::TVector3<float>>& mStructureNative,
                           int& mNativeStart, std::ostream& log);
int readNativeConformation(const std::string& pdb_file,
                           std::vector<BALL::TVector3<float>>& mStructureNative,
                           int& mNativeStart);
