// Sorting and searching over plain arrays: keys (int, float, int pairs, int triples and float
// triples) are sorted ascending with an int payload that moves with each key, and found again.
// The order in which equal keys come out is fixed by the algorithms (callers' node numbering
// and face matching follow from it), so they are deliberately not stable and not std::sort.
#pragma once

#include <cstdint>
#include <functional>

// Sorts: 1 on success, -1 when the working buffers cannot be allocated (arrays untouched).
int KZcalc_qsort(int* keys, int* payload, int n);
int KZcalc_qsortf(float* keys, int* payload, int n);
// The order KZcalc_qsortf gives (it depends on the keys alone), found by a radix pass over the keys' bits when no
// two keys are equal and none is NaN (the one order there is then), else by KZcalc_qsortf.
int KZcalc_qsortf_keyed(float* keys, int* payload, int n);
// The order KZcalc_qsortf gives, entry by entry from the first: visit(key, payload) for each until it returns
// false. Only as much is sorted as the entries visited need (the first k of n entries cost about n + k log k);
// keys and payload are worked on in place and are left in no particular order. 1, or -1 when the working space
// cannot be had.
int KZcalc_qsortf_walk(float* keys, int* payload, int n, const std::function<bool(float, int)>& visit);
// The same order from its last entry back to the first.
int KZcalc_qsortf_walk_back(float* keys, int* payload, int n, const std::function<bool(float, int)>& visit);
int KZcalc_qsort2(int* pairs, int* payload, int n);
int KZcalc_qsort3(int* triples, int* payload, int n);
// order: three component indices (0 x, 1 y, 2 z), the most significant first.
int KZcalc_qsortf3(float* triples, int* payload, int n, const int* order);

// Partition sorts of positions lo..hi (inclusive).
void KZcalc_qsort_sub(int* keys, int* payload, int lo, int hi);
void KZcalc_qsortf_sub(float* keys, int* payload, int lo, int hi);
void KZcalc_qsort2_sub(int* pairs, int* payload, int lo, int hi);
void KZcalc_qsort3_sub(int* triples, int* payload, int lo, int hi);
void KZcalc_qsortf3_sub(float* triples, int* payload, int lo, int hi, const int* order);

// Index of an element equal to key in an ascending array, or -1 (also for n < 1).
int KZcalc_bsearch(int key, const int* v, int n);
// The last position probed by a bisection for *key: a place near it, not a bracket; -1 for n < 1.
int KZcalc_bsearchf(const float* key, const float* v, int n);
// Index of a triple equal to key among n sorted triples, or -1.
int KZcalc_bsearch3(const int* key, const int* triples, int n);
// Index of the first triple of the run equal to key, or -1.
int KZcalc_bsearch3_first(const int* key, const int* triples, int n);
// Interval i with grid[i] <= *x <= grid[i+1] of a strictly ascending grid and the fraction in it;
// -1 with fraction 0 outside the grid or for fewer than two grid values.
int KZcalc_binsearch_interval(const float* x, const float* grid, int n, float* frac);
int KZcalc_binsearch_intervald(const double* x, const double* grid, int n, double* frac);
