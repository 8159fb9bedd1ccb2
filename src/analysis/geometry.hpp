// The cross product of two 3-vectors and the determinant of a square matrix by
// Gaussian elimination with scaled partial pivoting. Every stored value is a
// float; each expression is evaluated in double and rounded once.
#pragma once
#include <array>
#include <cmath>
#include <vector>

namespace varnholt::analysis {

using Vector3 = std::array<float, 3>;

inline Vector3 crossProduct(const Vector3& A, const Vector3& B) {
    using D = double;
    return {static_cast<float>(D(A[1]) * B[2] - D(A[2]) * B[1]),
            static_cast<float>(D(A[2]) * B[0] - D(A[0]) * B[2]),
            static_cast<float>(D(A[0]) * B[1] - D(A[1]) * B[0])};
}

// The elimination on an n x n matrix stored row by row in `a` with row
// stride `lda`. W, P and S are the caller's work arrays (n*n, n, n), so the
// hot callers keep them on the stack and nothing is allocated per call.
// Rows of W are never moved: P holds the row order. A column without a
// usable pivot stops the elimination and gives exactly 0.0.
inline float determinantWith(int n, const float* a, int lda, float* W, int* P, float* S) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) W[r * n + c] = a[r * lda + c];
    for (int i = 0; i < n; ++i) P[i] = i;
    for (int r = 0; r < n; ++r) {
        S[r] = 0.0f;
        for (int c = 0; c < n; ++c) {
            float m = std::fabs(W[r * n + c]);
            if (m >= S[r]) S[r] = m;  // a NaN never replaces the scale
        }
    }
    for (int k = 0; k < n - 1; ++k) {
        float rmax = 0.0f;
        int pivot = -1;
        for (int i = k; i < n; ++i) {
            float ratio = static_cast<float>(double(std::fabs(W[P[i] * n + k])) / double(S[P[i]]));
            if (ratio > rmax) {  // strictly: the first of equal ratios wins, NaN never
                rmax = ratio;
                pivot = i;
            }
        }
        if (pivot < 0) return 0.0f;  // singular column
        int t = P[k];
        P[k] = P[pivot];
        P[pivot] = t;
        const float* prow = &W[P[k] * n];
        for (int i = k + 1; i < n; ++i) {
            float* row = &W[P[i] * n];
            float f = static_cast<float>(double(row[k]) / double(prow[k]));
            row[k] = f;
            for (int c = k + 1; c < n; ++c) row[c] = static_cast<float>(double(row[c]) - double(f) * double(prow[c]));
        }
    }
    float d = 1.0f;
    for (int i = 0; i < n; ++i) d = static_cast<float>(double(d) * double(W[P[i] * n + i]));
    // Sorting the row order back gives the sign of the permutation.
    float s = 1.0f;
    for (int i = 0; i < n; ++i) {
        while (P[i] != i) {
            int t = P[i];
            P[i] = P[t];
            P[t] = t;
            s = -s;
        }
    }
    return static_cast<float>(double(s) * double(d));
}

// Fixed-size form for the sphere analysis (4 x 4 and 5 x 5).
template <int N>
inline float determinant(const float (&A)[N][N]) {
    float W[N * N];
    int P[N];
    float S[N];
    return determinantWith(N, &A[0][0], N, W, P, S);
}

// Any extent: an n x n matrix stored row by row (n = 0 gives 1.0).
float determinant(const std::vector<float>& rowMajor, int n);

}  // namespace varnholt::analysis
