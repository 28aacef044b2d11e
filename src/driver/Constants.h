// Configuration-key constants and the per-protein file suffixes.
#pragma once

#include <string>

// Gives the driver one spelling for the strings that name run settings and input files, so that
// code reading a setting and messages naming it can agree. Being const at namespace scope, each
// string has internal linkage: several sources can include the header without clashing
// definitions, each with its own copy.
const std::string STR_CRF_MODEL_DIR = "crfModelDir";
const std::string STR_CRF_OPTION_FILE = "crfOptionFile";
const std::string STR_CRF_FEATURE_TEMPLATE_FILE = "crfFeatureTemplateFile";
const std::string STR_SEQ_PATH = "SeqPath";
const std::string STR_SS_PATH = "SSPath";
const std::string STR_PRETAG_PATH = "PretagPath";
const std::string STR_THETATAU_MODEL_PARAM_FILE = "thetaTauClusterFile";
const std::string STR_PHIPSI_MODEL_PARAM_FILE = "phiPsiClusterFile";
const std::string STR_PHI_MODEL_PARAM_FILE = "phiClusterFile";
const std::string STR_PSI_MODEL_PARAM_FILE = "psiClusterFile";
const std::string STR_SS_FILTER_THRESHOLD = "ssAcceptThreshold";

// The full keys below repeat this text instead of being built from it, so a change here has to be
// made in each of them too.
const std::string STR_ENERGY_WEIGHT_PREFIX = "ENERGY_WEIGHT_";
const std::string STR_ENERGY_WEIGHT_RADIUS = "ENERGY_WEIGHT_RADIUS";
// Also the beginning of the DOPE_BACK, DOPE_BETA, DOPE_X and DOPE_PW keys, so a key must be
// compared whole, not by its beginning.
const std::string STR_ENERGY_WEIGHT_DOPE = "ENERGY_WEIGHT_DOPE";
const std::string STR_ENERGY_WEIGHT_DOPE_BACK = "ENERGY_WEIGHT_DOPE_BACK";
const std::string STR_ENERGY_WEIGHT_BMK = "ENERGY_WEIGHT_BMK";
const std::string STR_ENERGY_WEIGHT_TSP = "ENERGY_WEIGHT_TSP";
const std::string STR_ENERGY_WEIGHT_ESP = "ENERGY_WEIGHT_ESP";
const std::string STR_ENERGY_WEIGHT_DOPE_BETA = "ENERGY_WEIGHT_DOPE_BETA";
const std::string STR_ENERGY_WEIGHT_DOPE_X = "ENERGY_WEIGHT_DOPE_X";
const std::string STR_ENERGY_WEIGHT_TAVIK_SHORT14 = "ENERGY_WEIGHT_TAVIK_SHORT14";
const std::string STR_ENERGY_WEIGHT_TAVIK_SHORT15 = "ENERGY_WEIGHT_TAVIK_SHORT15";
const std::string STR_ENERGY_WEIGHT_TAVIK_HB = "ENERGY_WEIGHT_TAVIK_HB";
const std::string STR_ENERGY_WEIGHT_TAVIK_PAIR = "ENERGY_WEIGHT_TAVIK_PAIR";
const std::string STR_ENERGY_WEIGHT_TAVIK_ELECTRO = "ENERGY_WEIGHT_TAVIK_ELECTRO";
const std::string STR_ENERGY_WEIGHT_TAVIK_PROFILE = "ENERGY_WEIGHT_TAVIK_PROFILE";
const std::string STR_ENERGY_WEIGHT_TAVIK_COCN = "ENERGY_WEIGHT_TAVIK_COCN";
const std::string STR_ENERGY_WEIGHT_dDFIRE = "ENERGY_WEIGHT_dDFIRE";
const std::string STR_ENERGY_WEIGHT_DOPE_PW = "ENERGY_WEIGHT_DOPE_PW";
const std::string STR_ENERGY_WEIGHT_ESP_NEW = "ENERGY_WEIGHT_ESP_NEW";

const std::string STR_MAXIMUM_ITERATION = "MAXIMUM_ITERATION";
// The Metropolis main loop needs start - end > end / 200: with the optimizer's defaults, 500 - 380
// = 120 exceeds 1.9, while equal temperatures give no moves.
const std::string STR_START_TEMPERATION = "START_TEMPERATION";
const std::string STR_END_TEMPERATION = "END_TEMPERATION";
const std::string STR_ANNEAL_STEPS = "ANNEAL_STEPS";
const std::string STR_STOP_ESP_STEP = "STOP_ESP_STEP";
const std::string STR_STARTING_WEIGHTED_SIMULATION_STEP = "STARTING_WEIGHTED_SIMULATION_STEP";
// These three weights are relative: among the candidate start positions, one of weight 2 is drawn
// twice as often as one of weight 1.
const std::string STR_SIMULATION_WEIGHT_ALPHA = "SIMULATION_WEIGHT_ALPHA";
const std::string STR_SIMULATION_WEIGHT_BETA = "SIMULATION_WEIGHT_BETA";
const std::string STR_SIMULATION_WEIGHT_COIL = "SIMULATION_WEIGHT_COIL";
const std::string STR_FRAGLEN = "fragLen";
const std::string STR_LIBLEN = "libLen";
const std::string STR_INTERVAL = "interval";
const std::string STR_FRAGLIBFILE = "fragLibFile";

// The dot belongs to each suffix, so "abc" + ".seq" gives "abc.seq" with nothing added between.
const std::string STR_SEQ_FILE_SUFFIX = ".seq";
const std::string STR_SS_FILE_SUFFIX = ".newss";
const std::string STR_HORIZ_FILE_SUFFIX = ".horiz";
const std::string STR_PSP_FILE_SUFFIX = ".psp";
const std::string STR_PRETAG_FILE_SUFFIX = ".pretag";
