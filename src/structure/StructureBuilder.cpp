/*
 * Default bodies for the four build overloads, each of which throws FatalError with its own
 * signature in the message. A call lands here when the object's class does not override that
 * particular overload, and it stops at the throw with the output argument untouched. The
 * parameters stay unnamed because no body reads them.
 */
#include "structure/StructureBuilder.h"

#include "common/FatalError.h"

void StructureBuilder::build(const std::string&, const std::vector<Vector2>&,
                             std::vector<Vector3>&) {
    throw FatalError(
        "function StructureBuilder::build(string& seq, vector<Vector2 >& angles,vector<Vector3 >& "
        "structure) not implemented yet!",
        -1);
}

void StructureBuilder::build(const std::string&, const std::vector<Vector2>&, BALL::Protein**) {
    throw FatalError(
        "function StructureBuilder::build(string& seq, vector<Vector2 >& angles,Protein** "
        "protein) not implemented yet!",
        -1);
}

void StructureBuilder::build(const std::string&, const std::vector<Vector2>&, int,
                             std::vector<Vector3>&) {
    throw FatalError(
        "function StructureBuilder::build(string& seq, vector<Vector2 >& angles,int start, "
        "vector<Vector3 >& structure) not implemented yet!",
        -1);
}

void StructureBuilder::build(const std::string&, const std::vector<Vector2>&, int,
                             BALL::Protein**) {
    throw FatalError(
        "function StructureBuilder::build(string& seq, vector<Vector2 >& angles,int start, "
        "Protein** protein) not implemented yet!",
        -1);
}
