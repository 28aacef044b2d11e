// Energy tables in the DOPE text format: one record a line, the two residue
// names and the two atom names, then the value of every distance bin to two
// decimals.
#pragma once

#include <string>
#include <vector>

// A table of one-letter residue names in the DOPE order and the given atom
// names: a record for every ordered pair of kinds (residue x atom) but those
// of a glycine CB, with the values energies[kind1 * kinds + kind2], kind =
// residue code * atoms + atom, kinds = 20 * atoms. A record carries
// recordBins values; past those its energies give, each is 0. Ends the run
// on a file it cannot write.
void writeLetterTable(const std::string& path, const std::vector<std::string>& atoms,
                      const std::vector<std::vector<double>>& energies, int recordBins);
