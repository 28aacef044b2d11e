// Config: the run configuration file (key = value per line) and its typed lookups.
#pragma once

#include <initializer_list>
#include <istream>
#include <map>
#include <string>

class Config {
public:
    Config() = default;
    explicit Config(const std::string& file) : source(file) {}
    explicit Config(const char* file) : source(file ? file : "") {}

    void configure();
    void Initialize() {}
    void readConfiguration();
    // Reads an already opened stream; readConfiguration opens `source`. A
    // line that is not a key and one value is ignored, with a warning on log.
    void readConfiguration(std::istream& in, std::ostream& log);
    void readConfiguration(std::istream& in);
    void PostProcess() {}
    void printConfig() const {}

    // 2 and the two tokens for a "key value" line, else 0 with outputs untouched.
    static int parseLine(const char* line, std::string& paramName, std::string& paramValue);
    // Stores a "key value" line's value under its key, replacing an earlier
    // one; the stored key when the line was one, else null.
    const std::string* ProcessOneLine(const char* line);

    // 1 when the key is held (the value converted), 0 when absent (value untouched).
    int getValue(const std::string& key, std::string* value) const;
    int getValue(const std::string& key, double* value) const;
    int getValue(const std::string& key, int* value) const;
    // Only "true"/"yes"/"false"/"no" change the flag; any other text still returns 1.
    int getValue(const std::string& key, bool* value) const;

    const std::map<std::string, std::string>& entries() const { return configs; }
    // False until readConfiguration has opened `source` (or read a stream).
    bool wasRead() const { return mRead; }
    // The file the configuration was read from (empty for one read from a stream).
    const std::string& sourceName() const { return source; }
    // "<file>: no value for <key>, <key>" for the keys it lacks, the file
    // being "the run configuration" for one read from a stream.
    std::string missingKeys(std::initializer_list<std::string> keys) const;

private:
    const std::string* find(const std::string& key) const;

    std::string source;
    std::map<std::string, std::string> configs;
    std::map<std::string, std::string> default_configs;
    int my_id = -1;
    int num_procs = 1;
    bool mRead = false;
};

// The run's one configuration, owned by main.
extern Config* config;
