// PhiPsiCluster: the angle cluster file, one cluster per line, read into a
// table of parameter vectors indexed by cluster id. Five parameters for a
// bivariate (phi, psi) cluster, two (mu, kappa) for a one-angle cluster.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class PhiPsiCluster {
public:
    // Reads the named file; a file that cannot be opened ends the run
    // ("ERROR: Can not find cluster file <name>", status 1).
    explicit PhiPsiCluster(const char* aFileName);
    // Reads from a stream; source names it in messages, which go to log.
    PhiPsiCluster(std::istream& in, const std::string& source, std::ostream& log);

    int getNumClusters() const { return mNumCluster; }
    const std::vector<std::vector<double>>& getClusters() const { return mCluster; }
    // The parameters of cluster i; empty when no line had that id, also for an
    // id outside the table.
    const std::vector<double>& getClusters(int i) const;

private:
    void read(std::istream& in, const std::string& source, std::ostream& log);

    int mNumCluster = 0;                         // cluster lines read, repeats included
    std::vector<std::vector<double>> mCluster;   // by id; at least 300 entries
};
