// The one table from "ENERGY_WEIGHT_" keys to energy terms. Each energy term
// joins the program by giving its row a factory here; the row order is the
// order of the weighted sum.
#include "driver/EnergyTerms.h"

#include "driver/Constants.h"
#include "potentials/ScoringBydDFIRE.h"
#include "potentials/dope/ScoringByDOPE.h"
#include "potentials/dope/ScoringByDOPEBack.h"
#include "potentials/dope/ScoringByDopeBeta.h"
#include "potentials/dope/ScoringByDopeX.h"
#include "potentials/ScoringByBMKHBBond.h"
#include "potentials/dope/ScoringByDopePW.h"
#include "potentials/ScoringByESP.h"
#include "potentials/ScoringByNewESP.h"
#include "potentials/ScoringByTSP1.h"
#include "scoring/ScoringByRadius.h"
#include "scoring/ScoringByTavikElectro.h"
#include "scoring/ScoringByTavikHB.h"
#include "scoring/ScoringByTavikPair.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"
#include "scoring/ScoringFunction.h"

namespace {

typedef EnergyTermRow::Use Use;

// Leaves the other members at their defaults: a weighted term, no truncation, no change of main
// term, no profile. Rows that differ set their flags afterwards. The reads text is separate from
// the factory, so both must be changed together.
EnergyTermRow term(const std::string& key, EnergyTermFactory make, const std::string& reads) {
    EnergyTermRow row;
    row.key = key;
    row.make = std::move(make);
    row.reads = reads;
    return row;
}

// A term of type Term initialised with one file.
template <class Term>
EnergyTermFactory initialisedWith(const std::string& file) {
    // The path is captured by value because the factory is called after this function has
    // returned, when a reference would dangle.
    return [file](EnergyTermInputs&) {
        auto t = std::make_unique<Term>();
        // Init runs while the pointer still has the concrete type, since its parameters differ
        // between terms; only then is the term handed over as a ScoringFunction.
        t->Init(file);
        return std::unique_ptr<ScoringFunction>(std::move(t));
    };
}

// A term of type Term initialised with two files.
template <class Term>
EnergyTermFactory initialisedWith(const std::string& file1, const std::string& file2) {
    return [file1, file2](EnergyTermInputs&) {
        auto t = std::make_unique<Term>();
        t->Init(file1, file2);
        return std::unique_ptr<ScoringFunction>(std::move(t));
    };
}

// A term of type Term that reads no file and gets no Init call.
template <class Term>
EnergyTermFactory uninitialised() {
    // Takes the inputs and ignores them, so that it fits the same factory type as the others.
    return [](EnergyTermInputs&) { return std::unique_ptr<ScoringFunction>(std::make_unique<Term>()); };
}

// Only records how to make the terms: no term is constructed and no table is opened until a
// factory is called, so asking for the registry needs none of the files.
EnergyTermRegistry buildRegistry() {
    EnergyTermRegistry r;

    // This row has no factory; its use value is what tells it apart from a term the program does
    // not have yet.
    EnergyTermRow radius;
    radius.key = STR_ENERGY_WEIGHT_RADIUS;
    radius.use = Use::RecordRadiusWeight;
    r.rows.push_back(radius);

    r.rows.push_back(term(STR_ENERGY_WEIGHT_DOPE, initialisedWith<ScoringByDOPE>("./config/dope.par"),
                          "./config/dope.par"));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_DOPE_BACK, initialisedWith<ScoringByDOPEBack>("./config/dope-CB-back.cfg"),
                          "./config/dope-CB-back.cfg and the tables it names"));
    // Written out because Init also takes the confidences. A null pointer becomes an empty list;
    // otherwise the conditional makes a copy for the call.
    r.rows.push_back(term(STR_ENERGY_WEIGHT_BMK, [](EnergyTermInputs& inputs) {
        auto t = std::make_unique<ScoringByBMKHBBond>();
        t->Init("./config/BMKhbond-B.cfg", inputs.confidences ? *inputs.confidences : std::vector<int>());
        return std::unique_ptr<ScoringFunction>(std::move(t));
    }, "./config/BMKhbond-B.cfg and the tables it names"));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TSP, initialisedWith<ScoringByTSP1>("./config/tsp1-3A.cfg"),
                          "./config/tsp1-3A.cfg and the table it names"));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_ESP, initialisedWith<ScoringByESP>("./config/esp_dravin.par"),
                          "./config/esp_dravin.par"));
    EnergyTermRow dopeBeta =
        term(STR_ENERGY_WEIGHT_DOPE_BETA, initialisedWith<ScoringByDopeBeta>("./config/dope-CB-analysis.cfg"),
             "./config/dope-CB-analysis.cfg and the table it names");
    // Must be set before push_back, which stores a copy: a later change to dopeBeta would not
    // reach the table.
    dopeBeta.setsDopeMainTerm = true;
    r.rows.push_back(dopeBeta);
    r.rows.push_back(term(STR_ENERGY_WEIGHT_DOPE_X, initialisedWith<ScoringByDopeX>("./config/dope-OD.cfg"),
                          "./config/dope-OD.cfg and the tables it names"));
    // Contact potentials of the scoring framework.
    // Both short-range rows build the same term (it returns its Cα(i)–Cα(i+2)
    // sum), each weighted by its own key; they share their tables.
    const std::string shortTables =
        "./config/CA13.comm, ./config/CA14.comm, ./config/CA14h.comm, ./config/CA14s.comm, ./config/CA15.comm, "
        "./config/CA15h.comm and ./config/CA15s.comm";
    const std::string contactTables = "./config/contact3.comm and ./config/contact_profile.comm";
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_SHORT14, initialisedWith<ScoringByTavikShort>(""), shortTables));
    // With both keys in use the same sum is added twice: weights of 0.5 and 0.25 count it 0.75
    // times.
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_SHORT15, initialisedWith<ScoringByTavikShort>(""), shortTables));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_HB, uninitialised<ScoringByTavikHB>(), ""));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_PAIR,
                          initialisedWith<ScoringByTavikPair>("./config/contact3.comm", "./config/CA15.comm"),
                          "./config/contact3.comm and ./config/CA15.comm"));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_ELECTRO, uninitialised<ScoringByTavikElectro>(), ""));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_PROFILE,
                          initialisedWith<ScoringByTavikProfile>("./config/contact3.comm", "./config/contact_profile.comm"),
                          contactTables));
    r.rows.push_back(term(STR_ENERGY_WEIGHT_TAVIK_COCN,
                          initialisedWith<ScoringByTavikCOCN>("./config/contact3.comm", "./config/contact_profile.comm"),
                          contactTables));
    // dDFIRE: Init(""). Stored configurations were tuned with a whole-number
    // weight, so the value is truncated rather than used as given.
    EnergyTermRow dfire = term(STR_ENERGY_WEIGHT_dDFIRE, initialisedWith<ScoringBydDFIRE>(""),
                               "./config/dDFIRE.cfg, ./config/amino.dat and ./config/dfire.1");
    // A configured 2.7 counts as 2, and 0.9 counts as 0.
    dfire.wholeWeight = true;
    r.rows.push_back(dfire);
    EnergyTermRow dopePW =
        term(STR_ENERGY_WEIGHT_DOPE_PW, initialisedWith<ScoringByDopePW>("./config/dope-PW-analysis.cfg"),
             "./config/dope-PW-analysis.cfg and the tables it names");
    dopePW.setsDopeMainTerm = true;
    r.rows.push_back(dopePW);
    // The profile name is set before Init so that it is in place when Init runs; an empty name
    // leaves the term's own value alone. The list none has to be a named variable: with lvalues on
    // both sides the conditional refers to the caller's lines instead of copying them.
    r.rows.push_back(term(STR_ENERGY_WEIGHT_ESP_NEW, [](EnergyTermInputs& inputs) {
        auto t = std::make_unique<ScoringByNewESP>();
        if (!inputs.profileFile.empty()) t->profileFile = inputs.profileFile;
        std::vector<std::string> none;
        t->Init("./config/new_esp.cfg", inputs.profileLines ? *inputs.profileLines : none);
        return std::unique_ptr<ScoringFunction>(std::move(t));
    }, "./config/new_esp.cfg"));
    // Means the row just added, so it must directly follow that push_back; a row put in between
    // would get the flag instead.
    r.rows.back().readsProfile = true;

    r.defaultMainTerm = [] { return std::unique_ptr<ScoringFunction>(new ScoringByRadius()); };
    // Makes the same term from the same file as the STR_ENERGY_WEIGHT_DOPE row. A main term
    // factory has no inputs to pass on, so an empty set stands in.
    r.dopeMainTerm = [] {
        EnergyTermInputs none;
        return initialisedWith<ScoringByDOPE>("./config/dope.par")(none);
    };
    return r;
}

}  // namespace

// Built on the first call, which the language makes thread-safe, and constant from then on, so
// references to its rows stay valid while the program runs.
const EnergyTermRegistry& defaultEnergyTermRegistry() {
    static const EnergyTermRegistry registry = buildRegistry();
    return registry;
}

// Compares whole keys, case included. The radius key counts too, although its row makes no term.
bool namesEnergyTerm(const std::string& key) {
    for (const EnergyTermRow& row : defaultEnergyTermRegistry().rows)
        if (row.key == key) return true;
    return false;
}
