#!/usr/bin/env python3
"""The performance record from the figures tools/bench.sh saved (Google Benchmark's JSON in its
results folder): the printed summary, and a plot of the whole-frame figures drawn by gnuplot.

    bench_report.py report RESULTS ALLOCATIONS CORES CPU MESA LOAD
    bench_report.py plot RESULTS CORES OUTPUT.png

A missed target is a figure, not a failure: this exits non-zero only when a benchmark did not
run or left no figures (or gnuplot failed).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile


def load_runs(results, name):
    """Repetitions by benchmark, in the order the suite ran them."""
    with open(f"{results}/{name}.json") as f:
        benchmarks = json.load(f)["benchmarks"]
    runs = {}
    for b in benchmarks:
        if b.get("error_occurred"):
            sys.exit(f"{name}: {b['name']}: {b.get('error_message', 'failed')}")
        if b.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(b["run_name"].split("/min_time")[0], []).append(b)
    if not runs:
        sys.exit(f"{name}: no figures")
    return runs

def spread(values, fmt="{:.2f}"):
    return (f"{fmt.format(statistics.median(values))} "
            f"({fmt.format(min(values))} to {fmt.format(max(values))})")

def verdict(value, target):
    return "met" if value <= target else "missed"


def report(results, allocations, cores, cpu, mesa, load):
    print("\n== performance record ==")
    print(f"machine: {cores} CPUs, {cpu}; Mesa {mesa} (llvmpipe through OSMesa); load {load}")
    print("each figure: the median over five repetitions (lowest to highest)")

    for name, reps in load_runs(results, "atlas_benchmark").items():
        ratios = [b["ratio"] for b in reps]
        r = statistics.median(ratios)
        print(f"atlas load: {spread([b['load_ms'] for b in reps])} ms, plain libjpeg decode "
              f"{spread([b['floor_ms'] for b in reps])} ms, ratio {spread(ratios, '{:.3f}')} "
              f"(target <= 1.1: {verdict(r, 1.1)})")

    for threads, result in (("2", "frame_benchmark_2_threads"),
                            (cores, "frame_benchmark_all_threads")):
        print(f"\nwhole frame at 1920x1080 with {threads} llvmpipe rendering threads, against its"
              " floor (clear and the scene's turning background, same context, same moment); the"
              " CPU time is all threads':")
        groups = {}
        for name, reps in load_runs(results, result).items():
            ratios = [b["ratio"] for b in reps]
            scene = name.split("/", 1)[1]
            groups.setdefault(scene.split("/")[0], []).append(statistics.median(ratios))
            print(f"  {scene:32} frame {spread([b['frame_ms'] for b in reps])} ms, CPU "
                  f"{spread([b['frame_cpu_ms'] for b in reps])} ms, floor "
                  f"{spread([b['floor_ms'] for b in reps])} ms, ratio {spread(ratios)}")
        for group, ratios in groups.items():
            line = (f"  {group}: median ratio {statistics.median(ratios):.2f} over {len(ratios)} "
                    f"scenes, range {min(ratios):.2f} to {max(ratios):.2f}")
            if group == "22_wedges":
                line += f" (target median <= 1.5: {verdict(statistics.median(ratios), 1.5)})"
            print(line)

    parses = load_runs(results, "command_line_benchmark")
    times = [statistics.median([b["real_time"] for b in reps]) for reps in parses.values()]
    unit = next(iter(parses.values()))[0]["time_unit"]
    print(f"\nparseCommandLine: {min(times):.1f} to {max(times):.1f} {unit} a line "
          f"over {len(times)} command-line shapes")
    print(f"heap allocations in frames after the first: {allocations} "
          f"(target none: {'met' if allocations == 'none' else 'missed'}; "
          "frame_allocation_test, scene_allocation_test)")


def frame_label(scene):
    """A scene's benchmark name as the plot's axis shows it."""
    parts = scene.split("/")
    cells = ""
    if parts[0].startswith("pictures_cells_x"):
        cells = f", pictures, cells × {parts.pop(0)[len('pictures_cells_x'):]}"
    return ", ".join(parts).replace("_", " ") + cells


def plot(results, cores, output):
    """Each frame scene's wall and CPU time per frame, median with the lowest and highest of
    the five repetitions, with the saver's 2 rendering threads and with one per core, and beside
    the wall times the floor with 2 threads, as a PNG drawn by gnuplot."""
    series = {}
    for threads, result in (("2", "frame_benchmark_2_threads"),
                            (cores, "frame_benchmark_all_threads")):
        for name, reps in load_runs(results, result).items():
            scene = name.split("/", 1)[1]
            row = series.setdefault(scene, {})
            for key in ("frame_ms", "frame_cpu_ms", "floor_ms"):
                values = [b[key] for b in reps]
                row[(threads, key)] = (statistics.median(values), min(values), max(values))
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "frames.dat")
        with open(data, "w") as f:
            for scene, row in series.items():
                cells = [f'"{frame_label(scene)}"']
                for threads, key in (("2", "frame_ms"), ("2", "floor_ms"), (cores, "frame_ms"),
                                     ("2", "frame_cpu_ms"), (cores, "frame_cpu_ms")):
                    cells += [f"{value:.3f}" for value in row[(threads, key)]]
                f.write(" ".join(cells) + "\n")
        script = f"""
set terminal pngcairo size 1200,900 font "DejaVu Sans,11" background "white"
set output "{output}"
set datafile separator whitespace
set style data histogram
set style histogram errorbars gap 2 lw 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set grid ytics
set key top left horizontal noenhanced
set offsets 0, 0, graph 0.22, 0
set xtics rotate by 30 right scale 0 noenhanced font ",9"
set xrange [-0.6:{len(series) - 0.4}]
set yrange [0:*]
set multiplot title "Whole frames at 1920 × 1080, median of five (bars: lowest to highest)" noenhanced
set lmargin at screen 0.16
set rmargin at screen 0.98
set tmargin at screen 0.94
set bmargin at screen 0.62
set ylabel "wall time a frame, ms"
set xtics format ""
plot "{data}" using 2:3:4 title "2 rendering threads (the saver's choice)" lc rgb "#1b9e77", \\
     "" using 5:6:7 title "floor: clear and background, 2 threads" lc rgb "#bbbbbb", \\
     "" using 8:9:10 title "{cores} rendering threads (one per core)" lc rgb "#7570b3"
set xtics format "% h"
set tmargin at screen 0.58
set bmargin at screen 0.26
set ylabel "CPU time a frame, all threads, ms"
plot "{data}" using 11:12:13:xtic(1) title "2 rendering threads" lc rgb "#1b9e77", \\
     "" using 14:15:16 title "{cores} rendering threads" lc rgb "#7570b3"
unset multiplot
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    print(f"plot of the frame figures: {output}")


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "report":
        report(*arguments)
    elif command == "plot":
        plot(*arguments)
    else:
        sys.exit(f"bench_report.py: unknown command {command}")
