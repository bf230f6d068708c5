// The exhaustive offset search of the model matching: for each candidate rotation i (0 to m - 1) the face-2 points
// already turned and put onto the first face-1 point, base[i][k], are shifted by (0.01 ix, 0.01 iy, 0) for ix and
// iy from -500 to 499, and the offset with the least sum of distances to the face-1 points wins; ties keep the
// earliest candidate in the order i, iy, ix. Nothing is allocated.
#pragma once

struct KZmatch_best {
    float sum;
    int i, ix, iy;
};

// m: 3 to 5 points per face taking part; p1: the face-1 points; base: per candidate, the m shifted face-2 points.
KZmatch_best KZmatching_control_search(int m, const float (*p1)[3], const float (*base)[5][3]);
