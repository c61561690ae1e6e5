#pragma once
// Edges of stored numeric fields: for each field, the largest and the
// smallest value its consumer accepts without saying anything (no message
// the unmutated play does not log), found by search, and the value one past
// it. A hostile constant (2^31-1, 1e9) is refused at once and tells nothing
// of the consumer; the work a value may make is largest just inside the
// bound the consumer keeps (a render texture's side of 16,384; a batch's
// growth step of 16,383 sprites), and a bound that is off by one shows one
// past it. A consumer that keeps no bound shows it too: the search climbs
// until the play goes past its budget.
//
// The search probes values in three stages, each probe a play of the
// bundle: it climbs from the stored value by powers of four (of sixteen
// for floats) to the type's end until a value is refused; it halves the round
// values between the last accepted and the first refused (2^k - 1, 2^k,
// 10^k: a consumer's bound is usually one); and it halves what is left
// down to one apart (for floats, to whole numbers and then the next float
// past the edge). A climb, not a binary search over the range: the work a
// value makes may grow with it only until a figure derived from it
// overflows, and a search that leapt there would see nothing. Then a few
// values far past the edge, to the type's end: a consumer that logs that
// it refuses a value must not go on to make what it asks for (a batch's
// growth step past one mesh was told of by the mesh, and its slots made).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tools/StoredFieldMutator/StoredFields.h"

enum class EdgeSide
{
    Largest,
    Smallest,
};

struct EdgeCase
{
    size_t field;  // index into the inventory's fields
    EdgeSide side;
    bool asFloat;  // a script word searched as a float (it is searched as an integer too)
    // A product: the same field of every other object of its class and
    // layout in the file (indices into the fields), each probe's value
    // written to all of them together. A bound each object keeps alone may
    // not hold for k of them in one load.
    std::vector<size_t> alike = {};
};

// What one probe's play said.
enum class ProbeOutcome
{
    Accepted,  // within budget, nothing logged that the unmutated play does not log
    Refused,   // within budget, and the consumer said something
    Finding,   // past a budget, a signal or a sanitizer report: the search ends
};

struct EdgeSearch
{
    double stored = 0;      // the field's value as stored
    double edge = 0;        // the last value accepted
    double past = 0;        // the first value refused beyond it (when refusedSeen)
    bool refusedSeen = false;
    bool exact = false;     // past is the value one past the edge
    bool finding = false;   // a probe ended the search with a finding
    double findingValue = 0;
    int probes = 0;
};

// The field's value in its stored bytes (a word as an integer, or as a float when asFloat).
double StoredValueOf(const StoredField& field, const std::string& fileBytes, bool asFloat);

// The field's bytes holding value, in its type (integers saturate to the type's range).
std::vector<uint8_t> EncodeEdgeValue(const StoredField& field, double value, bool asFloat);

// Searches the edge of the field on one side, at most maxProbes plays.
EdgeSearch SearchEdge(const StoredField& field, const EdgeCase& edge, double stored,
                      const std::function<ProbeOutcome(double)>& probe, int maxProbes);

// "largest accepted 16383 (16384 refused; 9 probes)" and the like.
std::string DescribeEdgeSearch(const EdgeSearch& search);

// The messages of a play's log: each line with its words that hold a figure
// (a count, a time, an address) marked alike, so that a message is the same
// whatever its figures; each once, in the order the log first says it.
std::vector<std::string> MessagesOfLog(const std::string& log);
