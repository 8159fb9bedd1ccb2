// What a pruned sphere sweep may skip: per atom a ceiling that its memory
// list will never exceed, and whether the chain is within the certificates'
// limits at all.
#pragma once
#include <cstddef>
#include <vector>

#include "engine/histogram_tally.hpp"
#include "engine/kernel_set.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/pruning/certificates.hpp"
#include "varnholt/chain.hpp"

namespace varnholt::engine {

// What a quadruple must exceed to be skipped (see sphereSweepFast).
struct SpherePruning {
    bool enabled = false;
    float lastBinFrom = 0.0f;
    // Per atom, just above its ceiling: the 12th smallest radius among some
    // quadruples through it, so at least its final 12th memory radius.
    // Infinity where fewer than 12 such quadruples have a radius (then
    // nothing through the atom is skipped). Padded past the chain's end.
    AlignedVector<float> ceilingAbove;
    // leastCeilingFrom[p - 1]: the smallest ceilingAbove of positions p to
    // the chain's end (infinity past it).
    std::vector<float> leastCeilingFrom;
    ChainLimits chain;
    // Balls around blocks of `blockSize` consecutive atoms (the last one
    // what is left), one per batch of last atoms of the sweep.
    int blockSize = 0, ballCount = 0, atoms = 0;
    std::vector<float> blockX, blockY, blockZ, blockRadius, blockCeiling;  // padded past ballCount
    // The distances between runs of third atoms and blocks (see BlockBalls);
    // empty for long chains, where the table would outgrow the rest.
    std::vector<float> runLow, runHigh;
    int runStride = 0;
    // Each atom's distances over each block's atoms (see BlockBalls), formed
    // once for every thread's rows; empty where not formed.
    std::vector<float> atomLow, atomHigh;
    int atomStride = 0;

    BlockBalls blocks() const {
        return {blockSize,
                ballCount,
                atoms,
                blockX.data(),
                blockY.data(),
                blockZ.data(),
                blockRadius.data(),
                blockCeiling.data(),
                runLow.empty() ? nullptr : runLow.data(),
                runHigh.empty() ? nullptr : runHigh.data(),
                runStride,
                atomLow.empty() ? nullptr : atomLow.data(),
                atomHigh.empty() ? nullptr : atomHigh.data(),
                atomStride};
    }
};

// Per atom (position p at p - 1), just above a radius that its final
// circle memory list of `memory` radii stays below: the memory-th smallest
// among the triples of atoms near it (infinity where there are too few).
// Padded past the chain's end. On up to `threads` threads.
AlignedVector<float> circleCeilings(const std::vector<Atom>& atoms, int memory, int threads = 1);

// The entries of the table of runs and blocks (see BlockBalls) for a chain
// of `atoms` atoms in blocks of `blockSize`, padded past the last block;
// 0 where the table is not kept: past 16 MiB, about 16,000 atoms in blocks
// of 16.
std::size_t runTableEntries(int atoms, int blockSize);

// Pruning for the sweep of this chain, or none (enabled false) where it
// cannot pay or cannot be proven; balls around blocks of `blockSize` atoms.
// With `kernels`, the ceilings' radii are computed in its batches, and the
// balls' table of atoms formed for its rows kernel; on up to `threads` threads.
SpherePruning planSpherePruning(const std::vector<Atom>& atoms, const ChainColumns& chain, const HistogramPlan& plan,
                                int memory, int blockSize, const KernelSet* kernels = nullptr, int threads = 1);

// The balls and limits of the rows kernel for quadruples that all have one
// threshold, the rules' lastBinFrom: every ceiling 0. Enabled only where the
// chain can be certified and the kernel can key its atoms. With `kernels`,
// the balls' table of atoms is formed for its rows kernel.
SpherePruning planOneThreshold(const ChainColumns& chain, int atoms, int blockSize, const KernelSet* kernels = nullptr,
                               int threads = 1);

}  // namespace varnholt::engine
