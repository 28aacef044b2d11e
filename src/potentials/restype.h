// Residue and atom type templates of the all-atom model the dDFIRE potential
// scores: which heavy atoms each of the 20 amino acids holds, in which order,
// their global atom-type numbers and their covalent bonds. Zhou & Zhou,
// Protein Sci. 11 (2002) 2714 (DFIRE); Yang & Zhou, Proteins 72 (2008) 793 (dDFIRE).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// One template atom.
struct Atomtype {
    Atomtype() = default;
    Atomtype(int type_, std::string name_) : type(type_), name(std::move(name_)) {}

    // A pattern without a leading '*' must equal the name. "*G" matches every
    // name whose second character is 'G'; more generally n characters from the
    // second on are compared, n being the shorter length minus one, at least 1
    // (so "*G1" matches CG1, OG1 and CG, but not CG2).
    bool isname(const std::string& pattern) const;

    int type = -1;  // atom-type number: indexes the dDFIRE atom-type tables
    std::string name;
};

// One residue template: atoms in building order and the bonds among them.
class Restype {
public:
    Restype() = default;
    Restype(int type, std::string name) : mType(type), mName(std::move(name)) {}

    const std::string& getname() const { return mName; }
    void setname(const std::string& name) { mName = name; }
    int gettype() const { return mType; }
    const std::vector<Atomtype>& getatypes() const { return mAtypes; }
    // Bond k joins getneibs(0)[k] (the atom added later) with getneibs(1)[k].
    const std::vector<std::string>& getneibs(int which) const { return mNeibs[which]; }
    int getnatm() const { return static_cast<int>(mAtypes.size()); }

    // Type number of the first atom named an, with its position in pos; -1
    // (pos untouched) when the template has no such atom.
    int define(const std::string& an, int& pos) const;
    // Appends atom an with type number `type` and bonds it to the earlier
    // atoms its name points at (N-CA-C-O, CB-CA, and by the Greek letter of
    // the side-chain name otherwise).
    void addatom(const std::string& an, int type);
    // Bonds atom an1 to every earlier atom matching pattern an2.
    void addneib(const std::string& an1, const std::string& an2);
    // Appends an atom without any bond (the residue template file's form).
    void appendAtom(const Atomtype& atom) { mAtypes.push_back(atom); }

private:
    int mType = -1;
    std::string mName;
    std::vector<std::string> mNeibs[2];
    std::vector<Atomtype> mAtypes;
};

constexpr int nrestype = 20;
// Residue-index order of the templates (not the DOPE order of the folding program).
extern const char* const rnam3_std[nrestype];
extern const char rnam1_std[];

// The 20 built-in templates; flag 0 gives 167 atom types, flag 1 adds an HB1
// to every residue but GLY and ALA (185 types).
std::vector<Restype> builtinTemplates(int flag);
// Reads a residue template file ("RES" and "ATOM" lines) into a table of
// exactly 20 entries. No bonds are recorded in this form.
void readResidueTemplates(std::istream& in, std::vector<Restype>& table);

// The process-wide template table: empty until initPRtypes fills it, then
// never changed. Every protein and the dDFIRE potential share it.
const std::vector<Restype>& PRtype();
// Fills the table once per process: flag 0 or 1 from the built-in templates,
// any other flag from "$DATADIR" + "aa20.int". Later calls change nothing.
void initPRtypes(int flag);
void initPRtypes0(int flag);

// Residue index of a three-letter name ("HSD"/"HSE" read as "HIS"), or -1.
int resDefine(const std::string& rn);
// Residue index of a one-letter code, or -1.
int resDefine1(char rn);
// Atom-type number of atom an of residue rn, or -1.
int defineAtype(const std::string& rn, const std::string& an);
