// The table families of the developer tool "tables": each derives the tables
// of one energy-term family from the corpus and writes them into the output
// folder. A family joins by a source file defining its function and a row in
// the subcommand table of tables.cpp.
#pragma once

#include <iosfwd>
#include <string>

struct TableOptions {
    std::string corpus;    // the corpus file the driver script writes
    std::string assembly;  // folder of BBQ.dat, RamaTypology.par and sidechain.comm
    std::string out;       // folder the tables are written to
    std::string decoys{};  // full-weights: the program's own decoys of corpus runs (may be empty)
    std::string folds{};   // full-weights: which tables score which natives (may be empty: out scores all)
};

struct TableFamily {
    const char* name;
    const char* writes;  // for the usage text
    void (*derive)(const TableOptions& options, std::ostream& log);
};

// DOPE family: dope.par, dope-CB.par and dope-CB-analysis.cfg.
void deriveDopeTables(const TableOptions& options, std::ostream& log);
// Tavik family: CA13, CA14, CA14h, CA14s, CA15, CA15h, CA15s, contact3 and
// contact_profile (".comm").
void deriveTavikTables(const TableOptions& options, std::ostream& log);
// Tavik weights: the example configuration's weight lines for the Tavik
// terms, on standard output, from the tables of the tavik family in the
// output folder.
void deriveTavikWeights(const TableOptions& options, std::ostream& log);
// Full energy: the weight lines of every term the program has, on standard
// output, from the tables in the output folder.
void deriveFullWeights(const TableOptions& options, std::ostream& log);
// dDFIRE: dfire.1, from the hand-written amino.dat in the output folder.
void deriveDfireTables(const TableOptions& options, std::ostream& log);
// Context-dependent DOPE: dope-OD.cfg, its 18 tables and its ESP triple list.
void deriveDopeXTables(const TableOptions& options, std::ostream& log);
// Backbone hydrogen bonds: BMKhbond-B.cfg and its twelve tables.
void deriveBmkTables(const TableOptions& options, std::ostream& log);
// Pairwise DOPE engine: dope-PW-analysis.cfg and its eight term tables.
void deriveDopePWTables(const TableOptions& options, std::ostream& log);
// Basin-class DOPE: dope-CB-back.cfg and its four basin tables.
void deriveDopeBackTables(const TableOptions& options, std::ostream& log);
// Burial: esp_dravin.par, and new_esp.cfg with synthetic network weights.
void deriveEspTables(const TableOptions& options, std::ostream& log);
// Torsion grid: tsp1-3A.cfg and its mode-1 table tsp1-mode1.par.
void deriveTspTables(const TableOptions& options, std::ostream& log);
// Propeller-wash pairwise DOPE: dope-PW-RAMA.cfg and its eight tables.
void derivePropWashTables(const TableOptions& options, std::ostream& log);
