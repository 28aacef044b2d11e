// The energy tables of the dDFIRE potential: atom type to kind and polar
// index, the distance energies by kind pair and the orientation energies of
// polar atoms. Sized by the atom-type file that defines the kinds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct dDFIRETables {
    static constexpr int kTypes = 167;      // atom types of the built-in templates
    static constexpr int kDistanceBins = 30;  // 0.5 A each, up to 15 A
    static constexpr int kAngleBins = 6;      // cosine bins

    // Lays the tables out for nkind kinds and npolar polar kinds, all zero.
    // At least one of each is kept: types the atom-type file does not list
    // are kind 0 and polar index 0, and read zeros from there.
    void resize(int kinds, int polars) {
        nkind = kinds;
        npolar = polars;
        rowsK = kinds > 1 ? kinds : 1;
        rowsP = polars > 1 ? polars : 1;
        edfire.assign(std::size_t(rowsK) * rowsK * kDistanceBins, 0.0f);
        edfire_av.assign(std::size_t(rowsP) * rowsK * kDistanceBins * kAngleBins, 0.0f);
        edfire_vv.assign(std::size_t(rowsP) * rowsP * kDistanceBins * kAngleBins, 0.0f);
    }

    float& distance(int ka, int kb, int bin) { return edfire[(std::size_t(ka) * rowsK + kb) * kDistanceBins + bin]; }
    float distance(int ka, int kb, int bin) const {
        return edfire[(std::size_t(ka) * rowsK + kb) * kDistanceBins + bin];
    }
    // Polar atom of polar index p against a partner of kind k.
    float* av(int p, int k, int bin) { return &edfire_av[((std::size_t(p) * rowsK + k) * kDistanceBins + bin) * kAngleBins]; }
    const float* av(int p, int k, int bin) const {
        return &edfire_av[((std::size_t(p) * rowsK + k) * kDistanceBins + bin) * kAngleBins];
    }
    // Two polar atoms.
    float* vv(int p, int q, int bin) { return &edfire_vv[((std::size_t(p) * rowsP + q) * kDistanceBins + bin) * kAngleBins]; }
    const float* vv(int p, int q, int bin) const {
        return &edfire_vv[((std::size_t(p) * rowsP + q) * kDistanceBins + bin) * kAngleBins];
    }
    // Bytes the energy tables take.
    std::size_t bytes() const { return (edfire.size() + edfire_av.size() + edfire_vv.size()) * sizeof(float); }

    // Plane records of the atom-type file: kept, used by no computation.
    std::vector<std::array<std::string, 4>> planes;
    std::array<int, kTypes> iskind{};
    std::array<int, kTypes> ispolar{};
    int nkind = 0;
    int npolar = 0;

private:
    int rowsK = 1;  // kinds laid out (nkind, at least 1)
    int rowsP = 1;  // polar kinds laid out (npolar, at least 1)
    std::vector<float> edfire;     // [kind][kind][distance bin]
    std::vector<float> edfire_av;  // [polar][kind][distance bin][cosine bin]
    std::vector<float> edfire_vv;  // [polar][polar][distance bin][cosine bin]
};
