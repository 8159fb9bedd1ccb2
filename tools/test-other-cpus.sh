#!/usr/bin/env bash
# The program, the engine's tests and the Python module on processors other
# than this machine's, under qemu-user; every output must be byte-identical
# to the native run's.
#
# - x86-64 as qemu64 (the baseline), Nehalem (x86-64-v2) and Haswell (AVX2):
#   the dialogue on a real chain (circles and spheres) and `run` on a
#   structure file, the engine's tests against the plain sweeps for every
#   kernel set the model runs, and `import varnholt` with one analysis.
#   (qemu cannot run AVX-512: the native run covers that set where the
#   machine has it.)
# - 64-bit ARM, built by tools/cross-build.sh: the same two runs, and the
#   end-to-end tests of the dialogue and of `run` with the ARM program.
#
# Needs the optimised build in build/ (tools/test.sh makes it first).
#   tools/test-other-cpus.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/bin
for f in varnholt unit_tests end_to_end_tests command_line_tests; do
  [[ -x $bin/$f ]] || { echo "test-other-cpus.sh: $bin/$f is missing: build first (tools/test.sh)" >&2; exit 1; }
done
bash tools/install-deps.sh --emulation
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The ARM program under emulation. Its C library must come from the cross
# toolchain's folder, where its loader is: the multiarch libc6:arm64 that
# the :arm64 libraries bring along is of another build, and the two mixed
# hang at the first thread.
# A program that hangs under emulation is killed: the run fails in minutes
# rather than holding the tests up.
limit=(timeout -s KILL 900)
arm=("${limit[@]}" qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib)
# What the emulated runs check against, and the kernel set each model must pick.
declare -A expected_set=([qemu64]=baseline [Nehalem]=baseline [Haswell]=avx2)
declare -A cpu_features=([Haswell]=,-hle,-rtm)
# OpenBLAS, which numpy may load, does not see the emulated model under
# qemu-user and picks kernels this model lacks: it is told the model.
declare -A openblas_core=([qemu64]=Prescott [Nehalem]=Nehalem [Haswell]=Haswell)

# program_outputs DIR [EMULATOR...] PROGRAM: the dialogue on the bundled
# real chains (the longest of 115 atoms), both analyses, and `run` on a
# structure file (an NMR entry of 38 models), in DIR: the reports, JSON
# files, annotated chains, standard output and exit statuses.
program_outputs() {
  local dir=$1
  shift
  mkdir -p "$dir/source" "$dir"/results/{helix,whole}/{human,machine}
  cp examples/source/* "$dir/source/"
  cp examples/Source.ini tests/data/structures/1l2y.cif.gz "$dir/"
  (
    cd "$dir"
    printf '2\n2\n' | "$@" >dialogue.out 2>dialogue.err && echo "dialogue 0" >status || echo "dialogue $?" >status
    "$@" run --json --annotate --out out 1l2y.cif.gz </dev/null >run.out 2>run.err && echo "run 0" >>status ||
      echo "run $?" >>status
    # How many quadruples the engine skipped is a figure of its work, not a
    # result: it depends on the kernel set and on the processor's own
    # approximate roots and reciprocals. Everything else must agree.
    sed -i -E 's/"skipped":[0-9]+/"skipped":"(a figure of the engine)"/' out/*/json/*.json
  )
}

# python_output [EMULATOR...] PYTHON: one analysis through the module, every
# array of the result as bytes.
python_output() {
  PYTHONPATH="$root/build/python" "$@" -c '
import numpy as np, varnholt
chain = varnholt.read("examples/source/4cupA.hlx")
for fit in ("circles", "spheres"):
    r = varnholt.analyse(chain.coords, fit=fit)
    print(fit, float(r.thickness).hex(), r.combinations, r.degenerate, r.problem_triples)
    for name in ("local_radius", "global_radius", "f_ratio", "global_ratio", "global_combination",
                 "memory_radii", "memory_combinations", "histogram", "thickness_combination"):
        print(name, np.ascontiguousarray(getattr(r, name)).tobytes().hex())
'
}

native=$scratch/native
program_outputs "$native/program" "$bin/varnholt"
python_output /usr/bin/python3 >"$native/python.txt"
grep -qx "dialogue 0" "$native/program/status" && grep -qx "run 0" "$native/program/status" ||
  { echo "test-other-cpus.sh: the native runs failed" >&2; cat "$native/program/status" "$native"/program/*.err >&2; exit 1; }

# same WHAT A B: whether two outputs agree byte for byte, saying where not.
same() {
  diff -rq "$2" "$3" >/dev/null 2>&1 && return 0
  echo "    $1 differs from the native run:"
  diff -rq "$2" "$3" 2>&1 | head -10 | sed 's/^/      /'
  diff -r "$2" "$3" 2>&1 | grep '^[<>]' | head -6 | cut -c1-200 | sed 's/^/      /'
  return 1
}

# step WHAT COMMAND...: runs one check, then says what it was, whether it
# held and how long it took. The command prints only when it fails.
step() {
  local what=$1 t0=$SECONDS out
  shift
  if out=$("$@" 2>&1); then
    echo "  $what: ok ($((SECONDS - t0)) s)"
  else
    echo "  $what: FAILED ($((SECONDS - t0)) s)"
    echo "$out"
    return 1
  fi
}

# tests LOG COMMAND...: a GoogleTest run; its summary when it fails.
tests() {
  local log=$1
  shift
  "$@" --gtest_brief=1 >"$log" 2>&1 || { grep -E 'FAILED|Failure' "$log" | head -20; return 1; }
}

# The program's and the module's outputs of an emulated run against the native ones.
program_agrees() { program_outputs "$1/program" "${@:2}" 2>/dev/null; same "the program's output" "$native/program" "$1/program"; }
python_agrees() {
  python_output "${@:2}" >"$1/python.txt" 2>"$1/python.err" || true
  same "the module's result" "$native/python.txt" "$1/python.txt" || { tail -5 "$1/python.err"; return 1; }
}

# One x86-64 model: everything under qemu-x86_64 -cpu MODEL. Prints its
# report into its log, and fails when anything differs.
x86_model() {
  local model=$1 dir=$scratch/$1 failed=0 t0=$SECONDS
  # (Without the transactional memory that qemu does not emulate: it would
  # say so on stderr at every start.)
  local qemu=("${limit[@]}" qemu-x86_64 -cpu "$model${cpu_features[$model]-}")
  local sets in_use
  sets=$("${qemu[@]}" "$bin/varnholt" --version 2>/dev/null | sed -n 's/^kernel sets this machine runs: //p')
  in_use=$("${qemu[@]}" "$bin/varnholt" --version 2>/dev/null | sed -n 's/^kernel set in use: //p')
  echo "$model (kernel sets $sets; in use: $in_use):"
  [[ $in_use == "${expected_set[$model]}" ]] || { echo "  expected the ${expected_set[$model]} set in use"; failed=1; }
  step "dialogue on 3 chains and run on a structure file, identical" program_agrees "$dir" "${qemu[@]}" "$bin/varnholt" ||
    failed=1
  step "varnholt.analyse, identical" python_agrees "$dir" env OPENBLAS_CORETYPE="${openblas_core[$model]}" \
    "${qemu[@]}" /usr/bin/python3 || failed=1
  step "engine against the plain sweeps, every set (${sets})" tests "$dir/tests.txt" "${qemu[@]}" "$bin/unit_tests" \
    --gtest_filter='Runs/EngineDifferential.*_threads1:EngineDifferentialChains.*' || failed=1
  echo "  $((SECONDS - t0)) s in all"
  return $failed
}

# 64-bit ARM: the cross-built program under qemu-aarch64.
arm64() {
  local dir=$scratch/aarch64 failed=0 t0=$SECONDS program
  program=$(bash tools/cross-build.sh aarch64 2>"$scratch/cross-build.log" | tail -1) ||
    { echo "aarch64: the cross build failed:"; tail -20 "$scratch/cross-build.log"; return 1; }
  echo "aarch64 ($("${arm[@]}" "$program" --version | sed -n 's/^kernel set in use: /kernel set in use: /p')):"
  echo "  cross build: ok ($((SECONDS - t0)) s)"
  step "dialogue on 3 chains and run on a structure file, identical" program_agrees "$dir" "${arm[@]}" "$program" ||
    failed=1
  # (The command line's other suites start the native program themselves.)
  export VARNHOLT_TEST_PROGRAM="${arm[*]} '$program'"
  step "end-to-end tests of the dialogue" tests "$dir/dialogue.txt" "$bin/end_to_end_tests" || failed=1
  step "end-to-end tests of run" tests "$dir/run.txt" "$bin/command_line_tests" \
    --gtest_filter='CommandLine.*:RunOutputs.*' || failed=1
  echo "  $((SECONDS - t0)) s in all"
  return $failed
}

# The models side by side (each is one process at a time), ARM meanwhile.
pids=()
for model in qemu64 Nehalem Haswell; do
  mkdir -p "$scratch/$model"
  x86_model "$model" >"$scratch/$model.log" 2>&1 &
  pids+=($!)
done
status=0
arm64 >"$scratch/aarch64.log" 2>&1 || status=1
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$scratch"/{qemu64,Nehalem,Haswell,aarch64}.log
((status == 0)) && echo "other CPUs: every output identical to the native run" || echo "other CPUs: FAILED" >&2
exit $status
