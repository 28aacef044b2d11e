// The residue orders of the potentials' tables: each maps the 20 amino acids,
// by one-letter code or three-letter name, to codes 0 to 19.
//   DOPE order          A R N D C Q E G H I L K M F P S T W Y V
//   alphabetical order  A C D E F G H I K L M N P Q R S T V W Y
//   Tavik order         G A S C V T I P M D N L K E Q R H F Y W
#pragma once

#include <string>

class ResidueOrder {
public:
    // order: the 20 one-letter codes, code 0 first.
    explicit constexpr ResidueOrder(const char* order) : mOrder(order) {}

    // 0..19; -1 for B, J, O, U, X, lower-case letters and anything else.
    int code(char letter) const;
    // 0..19 for the upper-case three-letter names ("ALA", ...); -1 otherwise.
    int code(const std::string& name) const;
    char letter(int code) const { return mOrder[code]; }
    const char* letters() const { return mOrder; }

private:
    const char* mOrder;
};

extern const ResidueOrder kDopeOrder;
extern const ResidueOrder kAlphabeticalOrder;
extern const ResidueOrder kTavikOrder;

// One-letter code of a three-letter name ("ALA" -> 'A'); '\0' for any other name.
char oneLetterCode(const std::string& name);
// Three-letter name of a one-letter code ('A' -> "ALA"); "" for any other character.
const char* threeLetterName(char letter);
