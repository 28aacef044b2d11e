// cnftrain: the developer tool that trains a CRF-path label model end to
// end (option file, tagged training data, dictionary and features, training,
// model file) into a model folder the sampler loads. Not installed with the
// programs.
#pragma once

#include <string>
#include <vector>

struct CnfTrainRequest {
    std::string modelDir;    // the model folder; the option file's file names are relative to it
    std::string optionFile;  // in modelDir
    // In modelDir. With it the training sequences come from pretagFiles
    // (tagged pretag layout, label last) through the templates, as the
    // sampler builds its feature lines; without it from the option's
    // tagged training data file.
    std::string templateFile;
    std::vector<std::string> pretagFiles;
};

struct CnfTrainResult {
    std::string modelPath;
    int labels = 0;
    int cps = 0;
    int features = 0;
    bool minimiserError = false;  // training ended on a failed line search
};

// Trains and writes the model file (complete or absent). A file that
// cannot be read or written, training data without sequences or features,
// and training that meets non-finite values end with a FatalError.
CnfTrainResult trainCnfModel(const CnfTrainRequest& request);

// The program: usage problems print the usage text and return 2; fatal
// errors print their line and return their status.
int cnftrainMain(int argc, char** argv);
