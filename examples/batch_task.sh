#!/usr/bin/env bash
# One simulation of a batch, as one task of a Slurm array job: task k runs the Command file on line k of LIST (a
# list of Command files, one to a line) with PROGRAM, in the folder of the Command file, with as many threads as
# the task has cores. The program's terminal output goes to the Command file's name with .out for .cmf; its
# results go where the Command file says, beside it for the examples. docs/recipes.md ("Batches of
# simulations") shows the whole batch.
#
#   sbatch --array=1-$(wc -l < batch.txt) --cpus-per-task=4 batch_task.sh batch.txt "$(realpath ../yarv)"
#
# Without Slurm, set the task's number by hand:  SLURM_ARRAY_TASK_ID=2 batch_task.sh batch.txt ../yarv
#SBATCH --job-name=yarv-batch
#SBATCH --output=%x-%A_%a.txt
set -euo pipefail

if (($# != 2)); then
  echo "usage: batch_task.sh LIST PROGRAM  (with SLURM_ARRAY_TASK_ID set)" >&2
  exit 2
fi
list=$1
program=$(realpath -- "$2")
task=${SLURM_ARRAY_TASK_ID:-}
if [[ ! $task =~ ^[0-9]+$ ]] || ((10#$task < 1)); then
  echo "batch_task.sh: SLURM_ARRAY_TASK_ID must be the task's number from 1 up, not \"$task\"" >&2
  exit 2
fi
command_file=$(sed -n "$((10#$task))p" -- "$list")
if [[ -z $command_file ]]; then
  echo "batch_task.sh: $list has no line $task" >&2
  exit 2
fi
# Relative to the folder of the list, as the list is written there.
cd -- "$(dirname -- "$list")"
# Slurm gives the task its cores; the program takes as many threads as OMP_NUM_THREADS allows, all the cores
# of the host without it.
if [[ -n ${SLURM_CPUS_PER_TASK:-} ]]; then
  export OMP_NUM_THREADS=$SLURM_CPUS_PER_TASK
fi
cd -- "$(dirname -- "$command_file")"
name=$(basename -- "$command_file")
exec "$program" -cmf "$name" </dev/null >"${name%.cmf}.out" 2>&1
