// FB5Cluster: the theta/tau angle clusters, one FB5 (Kent) distribution each,
// read from the FB5 cluster file (Hamelryck et al., "Sampling realistic
// protein conformations using local structural bias", PLoS Comp Biol 2006,
// tag-line layout), and their reader ParseFB5.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "structure/Kent.h"

struct FB5ClusterNode {
    double beta = 0;
    double kappa = 0;
    double gamma1[3] = {0, 0, 0};  // mean direction
    double gamma2[3] = {0, 0, 0};  // major axis
    double gamma3[3] = {0, 0, 0};  // minor axis
    double theta = 0;  // mean pseudo angles as the file gives them; kept, not used
    double tau = 0;
    int index = 0;  // node number in the file; clusters are numbered by file order
};

// Reads the cluster file node by node. Fields carry over from node to node,
// so a node that omits a line inherits the value of the node before it.
class ParseFB5 {
public:
    // Skips the two header lines, noting the cluster count the second may declare.
    ParseFB5(std::istream& input, const std::string& source);

    // True once a node is complete ("</H>"); false at "</FB5_Emission>" or the end of input.
    bool parseNode(std::istream& input);
    void newNode(FB5ClusterNode& rev) const;
    // Dump of the current node: five lines (node beta kappa / three Gamma rows / theta tau).
    void writeNode(std::ostream& output) const;

    // Per-node emission tables: one row of 20 amino-acid values (toInt order)
    // or 3 secondary-structure values per node; rows are sized here.
    void parseSeqProb(std::istream& input, int numNode, std::vector<std::vector<double>>& seqProb);
    void parseSecProb(std::istream& input, int numNode, std::vector<std::vector<double>>& secProb);

    double mGamma[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int node = 0;
    double beta = 0;
    double kappa = 0;
    double theta = 0;
    double tau = 0;
    // num_nodes of the header's "<FB5_Emission" line; -1 when it declares none.
    int declaredNodes = -1;
    // Whether "</FB5_Emission>" was read, and the line of a node begun and
    // not closed by "</H>" (0 when none).
    bool ended = false;
    int openNodeLine = 0;

private:
    bool readLine(std::istream& input, std::string& line);

    std::string mSource;
    int mLineNo = 0;
};

// Index of a one-letter amino-acid code in ACDEFGHIKLMNPQRSTVWY; any other
// letter ends the run (status -1).
int toInt(char in);

class FB5Cluster {
public:
    // Reads the file; one that cannot be opened ends the run with status 1,
    // and so does one that is not whole (FatalError naming the file): it
    // ends without "</FB5_Emission>", a node is not closed by "</H>", it
    // holds fewer nodes than its header declares, or a parameter is text.
    explicit FB5Cluster(const char* aFileName);
    FB5Cluster(std::istream& input, const std::string& source);

    // One unit vector drawn from cluster i; i outside the set ends the run.
    void sample(double* rev, int i) const;
    // log density of cluster i at the unit vector of (theta, tau).
    double getProb(double theta, double tau, int i) const;
    int getNumClusters() const { return mNumCluster; }

    int mNumCluster = 0;
    std::vector<FB5ClusterNode> mCluster;
    std::vector<KentDens> mDens;
    std::vector<KentSampler> mSampler;

private:
    void read(std::istream& input, const std::string& source);
    void checkIndex(int i) const;

    std::string mSource;
};
