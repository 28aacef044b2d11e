/*
 * Passes the command line to cnftrainMain and returns its status.
 */
#include "CnfTrain.h"

int main(int argc, char** argv) { return cnftrainMain(argc, argv); }
