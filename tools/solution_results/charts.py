"""The charts of the results tool: the components of variables as horizontal bars sorted by size, the variables side
by side, and the welfare decomposition as stacked bars by region. Panels side by side share one scale unless asked
otherwise, and say so when they do not; the legend has a row of its own under the panels; a chart too tall for a
screen is drawn as pages. The artists that a reader of the saved chart needs to find carry ids ("bar-P-S-R", the
bar of series S in row R of panel P; "label-P-S-R", its label; "legend"), which an SVG file keeps."""

import math
import sys
import textwrap

from .reading import UserError, column_names, separate_calculations, variable_of
from .tables import DECOMPOSITIONS, ROLE_NAMES, decomposition, largest_first, roles_of

COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown", "tab:pink", "tab:gray",
           "tab:olive", "tab:cyan"]

# A chart of a variable with more components than this shows the largest of them, unless asked for more.
CHART_BARS = 50
# A page of a chart is at most this many inches high (at 100 pixels an inch): more bars go on further pages.
PAGE_HEIGHT = 16.0
MINUS = "\u2212"


def pyplot_module():
    try:
        import matplotlib
    except ImportError:
        # Debian's matplotlib serves an interpreter of the system's Python version installed elsewhere.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import matplotlib
        except ImportError:
            raise UserError("drawing a chart needs matplotlib (Debian package python3-matplotlib)") from None
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot
    return pyplot


def plain(value, figures=3):
    """A number as plain decimals (never in e-notation), to that many significant figures, thousands grouped."""
    if value == 0:
        return "0"
    digits = math.floor(math.log10(abs(value)))
    text = f"{value:,.{max(0, figures - 1 - digits)}f}"
    return text.replace("-", MINUS)


def distinct_figures(values, least=3, most=7):
    """The fewest significant figures, from least up to most, that tell apart values that differ."""
    known = [value for value in values if value is not None]
    for figures in range(least, most + 1):
        if len({plain(value, figures) for value in known}) == len(set(known)):
            return figures
    return most


def tick_formatter(suffix):
    """Tick labels as plain numbers with as many decimals as the ticks' spacing needs, and the unit's sign."""
    from matplotlib.ticker import Formatter

    class PlainTicks(Formatter):
        decimals = 0

        def set_locs(self, locs):
            super().set_locs(locs)
            locs = list(locs)
            for decimals in range(0, 12):
                if all(abs(round(loc, decimals) - loc) <= 1e-9 * max(1.0, abs(loc)) for loc in locs):
                    break
            self.decimals = decimals

        def __call__(self, x, pos=None):
            text = f"{x:,.{self.decimals}f}"
            if float(text.replace(",", "")) == 0:
                text = "0"
            return text.replace("-", MINUS) + suffix

    return PlainTicks()


def component_label(variable, component):
    """A component named by its elements, a route as "good1 from region1 to region2"."""
    elements = variable.components[component - 1]
    if not elements:
        return variable.name
    roles = roles_of(variable.sets) if len(variable.sets) == len(elements) else [None] * len(elements)
    plain_ = ", ".join(element for element, role in zip(elements, roles) if role is None)
    routed = " ".join(f"{role} {element}" for element, role in zip(elements, roles) if role is not None)
    return " ".join(text for text in (plain_, routed) if text)


def arguments_label(variable):
    """What the labels of a variable's components name, from its sets: "GOODS from source to destination
    (REGIONS)"."""
    roles = roles_of(variable.sets)
    plain_ = ", ".join(name for name, role in zip(variable.sets, roles) if role is None)
    routes = sorted({name for name, role in zip(variable.sets, roles) if role is not None})
    routed = " ".join(f"{role} {ROLE_NAMES[role]}" for role in roles if role is not None)
    if routes:
        routed += f" ({', '.join(routes)})"
    return " ".join(text for text in (plain_, routed) if text)


def unit_of(variable):
    """The unit of a variable's results, for the axis of a chart."""
    if variable.kind == "percentage change":
        return "percentage change (%)"
    if "ratio" in variable.label.lower():
        return "change of the ratio"
    return "change (value units of the data)"


def tick_suffix(variable):
    return "%" if variable.kind == "percentage change" else ""


def wrapped(text, width, fontsize):
    """Text broken into lines that fit a width in inches at a font size in points (about 0.6 em a character)."""
    characters = max(20, int(width * 72 / (0.6 * fontsize)))
    return "\n".join(textwrap.fill(line, characters, break_on_hyphens=False) for line in text.split("\n"))


def description_of(solutions, names):
    if len(solutions) == 1:
        return f"Simulation: {solutions[0].description or solutions[0].path}"
    return "Simulations: " + "; ".join(names)


def what_beside_the_total(solution, bars):
    """What the bars beside the total are, for a chart's title."""
    if bars <= 1:
        return "by component"
    separate = separate_calculations(solution)
    if separate == 0:
        return "with the subtotals"
    steps = ", ".join(name.split("-")[0] for name in column_names(solution)[-separate:])
    kind = f"the separate calculations ({steps} steps)"
    return f"with the subtotals and {kind}" if separate < bars - 1 else f"with {kind}"


def chart_series(solutions, names, variable):
    """The bars of each component: (legend name, bar-label name or None, value of a component) of the total and
    each subtotal, or of each simulation."""
    if len(solutions) > 1:
        series = [(names[0], None, variable.value)]
        for other, name in zip(solutions[1:], names[1:]):
            found = variable_of(other, variable.name)

            def value_of(k, found=found):
                component = found.component(variable.components[k - 1])
                return None if component is None else found.value(component)
            series.append((name, None, value_of))
        return series
    solution = solutions[0]
    separate = separate_calculations(solution)
    names_ = column_names(solution)
    series = [("total (extrapolated)" if separate else "total", "extrapolated" if separate else None,
               variable.value)]
    subtotals = len(names_) - separate
    for column, name in enumerate(names_):
        short = name[:-len(" calculation")] if column >= subtotals else None
        series.append((name, short, lambda k, column=column: variable.subtotal(k, column)))
    return series


def panel_of(selection, largest, every):
    """The components that a panel draws, sorted by size (the largest increase first), and what they are, in a
    modeller's words."""
    variable = selection.variable
    held = [k for k in selection.components if variable.value(k) is not None]
    if not held:
        whole = len(selection.components)
        raise UserError(f"{selection.name} cannot be drawn: the Solution file holds none of its {whole:,} "
                        f"component{'s' if whole != 1 else ''} (the run did not retain them: see the statement "
                        f"cumulatively-retained endogenous)")
    count = largest or (len(held) if every else min(len(held), CHART_BARS))
    components = largest_first(variable, held, count) if count < len(held) else list(held)
    components.sort(key=lambda k: -variable.value(k))
    of = f" of {selection.text}" if selection.text else ""
    if len(components) < len(held):
        shown = (f"the {len(components):,} largest of the {len(held):,} components{of}" if selection.text else
                 f"the {len(components):,} largest of {len(held):,}")
    elif len(held) == 1:
        shown = f"its one component{' ' + selection.text if selection.text else ''}"
    else:
        shown = f"all {len(held):,} components{of}"
    missing = len(selection.components) - len(held)
    if missing:
        shown += f"; {missing:,} not on the Solution file"
    return components, shown


def limits(values, room=0.15):
    """The limits of an axis that holds bars of these values and 0, with room for their labels."""
    low, high = min(values + [0.0]), max(values + [0.0])
    span = high - low
    if span <= 0:  # every bar is 0: an axis of its own would span a rounding error
        return -1.0, 1.0
    # A side without bars keeps a little room only, so that the axis at 0 stands clear of the frame.
    return low - (room if low < 0 else 0.03) * span, high + (room if high > 0 else 0.03) * span


def scale_groups(panels, own_scales):
    """The panels that share a scale: those of the same unit, or each alone when asked; and the note that says
    so on the chart when the panels do not all share one."""
    if own_scales:
        groups = [[number] for number in range(len(panels))]
        note = "Each panel has a scale of its own." if len(panels) > 1 else ""
        return groups, note
    units = {}
    for number, unit in enumerate(panels):
        units.setdefault(unit, []).append(number)
    groups = list(units.values())
    note = ""
    if len(groups) > 1:
        note = "The panels are on different scales: their units differ."
    return groups, note


def draw_bars(axes, number, series, components, labelled):
    """The grouped bars of a panel's components, a row each, each bar labelled with its value (and the name of its
    calculation, for a separate calculation) when labelled."""
    thickness = 0.8 / len(series)
    for place, (name, short, value_of) in enumerate(series):
        offsets = [row - 0.4 + thickness * (place + 0.5) for row in range(len(components))]
        values = [value_of(k) for k in components]
        container = axes.barh(offsets, [0.0 if value is None else value for value in values], height=thickness,
                              label=name, color=COLOURS[place % len(COLOURS)])
        for row, patch in enumerate(container):
            patch.set_gid(f"bar-{number}-{place}-{row}")
        if not labelled:
            continue
        texts = []
        for k, value in zip(components, values):
            # As many figures as tell apart the bars of the row.
            figures = distinct_figures([of(k) for _, _, of in series])
            texts.append("" if value is None else
                         f"{short} {plain(value, figures)}" if short else plain(value, figures))
        for row, text in enumerate(axes.bar_label(container, labels=texts, fontsize=7, padding=2)):
            text.set_gid(f"label-{number}-{place}-{row}")


def chart_figures(solutions, names, selections, largest=None, every=False, own_scales=False):
    """The pages of a horizontal bar chart of each selection's components, the selections side by side, sorted by
    size (the largest increase at the top), with the total and the subtotals (or the simulations) as grouped bars.
    A variable of more than CHART_BARS components shows its CHART_BARS largest changes, unless largest or every
    says otherwise; rows that do not fit a page of PAGE_HEIGHT inches go on further pages, on the same scale."""
    pyplot = pyplot_module()
    solution = solutions[0]
    panels = []
    for selection in selections:
        components, shown = panel_of(selection, largest, every)
        panels.append((selection, chart_series(solutions, names, selection.variable), components, shown))
    bars = len(panels[0][1])
    label_width = max([len(component_label(selection.variable, k)) for selection, _, components, _ in panels
                       for k in components] + [8])
    panel_width = 5.0 + 0.07 * label_width
    width = panel_width * len(panels)
    legend_names = [wrapped(name, min(width, 12.0) if len(solutions) > 1 else width / 3, 8)
                    for name, _, _ in panels[0][1]]
    legend_columns = 1 if len(solutions) > 1 else min(3, bars)
    legend_lines = sum(max(name.count("\n") + 1 for name in legend_names[start:start + legend_columns])
                       for start in range(0, bars, legend_columns))
    legend_height = 0.2 * legend_lines + 0.35 if bars > 1 else 0.0
    per_row = 0.17 * (1 + 0.5 * (bars - 1))
    page_rows = max(10, int((PAGE_HEIGHT - 2.6 - legend_height) / per_row))
    most = max(len(components) for _, _, components, _ in panels)
    pages = max(1, -(-most // page_rows))
    labelled = most <= page_rows and most * bars <= 40
    named = any(short for _, short, _ in panels[0][1])
    # One scale for the panels of the same unit, over every page.
    drawn = [[value for _, _, value_of in series for k in components if (value := value_of(k)) is not None]
             for _, series, components, _ in panels]
    groups, note = scale_groups([unit_of(selection.variable) for selection, *_ in panels], own_scales)
    room = 0.15 if not labelled else (0.45 if named else 0.2)
    scale = {}
    for group in groups:
        shared = limits([value for number in group for value in drawn[number]], room)
        for number in group:
            scale[number] = shared
    figures = []
    for page in range(pages):
        rows = min(most, page_rows) if pages > 1 else most
        height = max(3.8, per_row * rows + 2.6) + legend_height
        mosaic = [list(range(len(panels)))] + ([["legend"] * len(panels)] if bars > 1 else [])
        ratios = [height - legend_height] + ([legend_height] if bars > 1 else [])
        figure_, axes_of = pyplot.subplot_mosaic(mosaic, figsize=(width, height), layout="constrained",
                                                 height_ratios=ratios)
        for number, (selection, series, components, shown) in enumerate(panels):
            axes = axes_of[number]
            axes.set_gid(f"panel-{number}")
            variable = selection.variable
            on_page = components[page * page_rows:(page + 1) * page_rows] if pages > 1 else components
            if not on_page:
                axes.axis("off")
                axes.text(0.5, 0.5, f"all {len(components):,} of {selection.name} are on earlier pages",
                          ha="center", va="center", transform=axes.transAxes, fontsize=9)
                continue
            draw_bars(axes, number, series, on_page, labelled)
            axes.set_yticks(range(len(on_page)), [component_label(variable, k) for k in on_page], fontsize=8)
            axes.set_ylim(len(on_page) - 0.5 + 0.1, -0.5 - 0.1)  # the first row at the top
            axes.axvline(0, color="black", linewidth=0.8)
            axes.set_xlim(*scale[number])
            axes.xaxis.set_major_formatter(tick_formatter(tick_suffix(variable)))
            axes.grid(axis="x", linewidth=0.4, alpha=0.5)
            axes.set_xlabel(unit_of(variable))
            axes.set_ylabel(arguments_label(variable))
            where = ""
            if pages > 1:
                first = page * page_rows + 1
                where = f": numbers {first:,} to {first + len(on_page) - 1:,} of them"
            title = f"{variable.name}: {variable.label}\n{shown}, sorted by size{where}"
            # The plot takes about 5 inches of its panel; the labels of the components take the rest.
            axes.set_title(wrapped(title, 4.6, 10), fontsize=10)
        if bars > 1:
            legend_axes = axes_of["legend"]
            legend_axes.axis("off")
            handles, _ = next(axes_of[number] for number in range(len(panels))
                              if axes_of[number].containers).get_legend_handles_labels()
            legend = legend_axes.legend(handles, legend_names, loc="center", ncol=legend_columns, fontsize=8)
            legend.set_gid("legend")
        names_ = ", ".join(selection.name for selection in selections)
        what = f"in {len(solutions)} simulations" if len(solutions) > 1 else what_beside_the_total(solution, bars)
        lines = [f"Results of {names_}, {what}", description_of(solutions, names)]
        if note:
            lines.append(note)
        if pages > 1:
            lines.append(f"Page {page + 1} of {pages}")
        figure_.suptitle(wrapped("\n".join(lines), width, 11), fontsize=11)
        figures.append(figure_)
    return figures


def chart_figure(solutions, names, selections, largest=None, every=False, own_scales=False):
    """The chart of chart_figures when it fits on one page."""
    figures = chart_figures(solutions, names, selections, largest, every, own_scales)
    if len(figures) > 1:
        for figure_ in figures:
            pyplot_module().close(figure_)
        raise UserError("the chart takes more than one page")
    return figures[0]


def decomposition_figure(solutions, names, name, own_scales=False):
    """The decomposition of a variable by region as stacked horizontal bars, a panel for each table of
    decomposition() (the total and each subtotal, or each simulation and the differences): each region's gains
    stacked to the right of 0 and its losses to the left, its total (the variable itself) marked. The panels share
    one scale unless own_scales."""
    pyplot = pyplot_module()
    heading, columns, tables = decomposition(solutions, names, name)
    solution = solutions[0]
    whole, total, parts = DECOMPOSITIONS[name]
    if all(value is None for _, rows, _ in tables for _, _, values in rows for value in values):
        raise UserError(f"the decomposition of {name} cannot be drawn: the Solution file holds none of its values")
    labels = []
    for part in parts:
        label = variable_of(solution, part).label
        short = label[len("Welfare effect of "):] if label.startswith("Welfare effect of ") else label
        labels.append(f"{part} ({short})")
    regions = [region for region, _, _ in tables[0][1]]
    panel_width = 6.5
    height = min(60.0, max(4.5, 0.4 * len(regions) + 3.2))
    # A row of panels, and under them a row for the legend, as wide as all of them.
    width = max(10.0, panel_width * len(tables))
    legend_columns = 2 if width < 13 else 3
    legend_height = 0.3 * -(-(len(parts) + 1) // legend_columns) + 0.3
    mosaic = [list(range(len(tables))), ["legend"] * len(tables)]
    figure_, axes_of = pyplot.subplot_mosaic(mosaic, figsize=(width, height + legend_height),
                                             layout="constrained", height_ratios=[height, legend_height])
    panels = [axes_of[number] for number in range(len(tables))]
    extents = []
    unit = unit_of(variable_of(solution, total))
    for number, (axes, (_, rows, what)) in enumerate(zip(panels, tables)):
        axes.set_gid(f"panel-{number}")
        gains, losses = [0.0] * len(rows), [0.0] * len(rows)
        for place, label in enumerate(labels):
            values = [0.0 if values[place] is None else values[place] for _, _, values in rows]
            lefts = [gains[row] if value >= 0 else losses[row] for row, value in enumerate(values)]
            container = axes.barh(range(len(rows)), values, left=lefts, height=0.6, label=label,
                                  color=COLOURS[place % len(COLOURS)])
            for row, patch in enumerate(container):
                patch.set_gid(f"bar-{number}-{place}-{row}")
            for row, value in enumerate(values):
                if value >= 0:
                    gains[row] += value
                else:
                    losses[row] += value
        totals = [values[-1] if values[-1] is not None else values[len(parts)] for _, _, values in rows]
        marked = [(row, value) for row, value in enumerate(totals) if value is not None]
        axes.scatter([value for _, value in marked], [row for row, _ in marked], marker="D", s=36, color="black",
                     zorder=3, label=f"{total}, the total")
        if len(rows) <= 40:
            for row, value in marked:
                axes.annotate(plain(value), (value, row), xytext=(0, -11), textcoords="offset points",
                              ha="center", va="top", fontsize=7)
        axes.set_yticks(range(len(rows)), regions, fontsize=8)
        axes.invert_yaxis()
        if number == 0:
            axes.set_ylabel("REGIONS")
        axes.axvline(0, color="black", linewidth=0.8)
        # The bars' own limits would end at a region's outermost stack and hide a mark that stands there.
        extents.append(losses + gains + [value for _, value in marked])
        axes.margins(y=0.04)
        axes.grid(axis="x", linewidth=0.4, alpha=0.5)
        axes.set_xlabel(unit)
        axes.xaxis.set_major_formatter(tick_formatter("%" if unit.startswith("percentage") else ""))
        axes.set_title(wrapped(what[0].upper() + what[1:], panel_width, 10), fontsize=10)
    groups, note = scale_groups([unit] * len(panels), own_scales)
    for group in groups:
        shared = limits([value for number in group for value in extents[number]], 0.12)
        for number in group:
            panels[number].set_xlim(*shared)
    handles, legend_names = panels[0].get_legend_handles_labels()
    axes_of["legend"].axis("off")
    legend = axes_of["legend"].legend(handles, legend_names, loc="center", ncol=legend_columns, fontsize=8)
    legend.set_gid("legend")
    title = (f"The decomposition of {total} by region: the contributions, gains to the right of 0 and losses to the "
             f"left, add up to {whole}\n{description_of(solutions, names)}" + (f"\n{note}" if note else ""))
    figure_.suptitle(wrapped(title, width, 11), fontsize=11)
    return figure_


def save_chart(path, figure_):
    """Writes a chart as a PNG file, or as an SVG file (its text kept as text) when its name ends in .svg."""
    kind = "svg" if str(path).lower().endswith(".svg") else "png"
    try:
        with pyplot_module().rc_context({"svg.fonttype": "none"}):
            figure_.savefig(path, format=kind, dpi=100)
    except OSError as problem:
        raise UserError(f"cannot write the chart {path} ({problem.strerror})") from None
    finally:
        pyplot_module().close(figure_)


def page_paths(path, count):
    """The names of the pages of a chart: chart.png as chart-1.png, chart-2.png, ... (numbered with as many
    digits as the last, so that they sort in order)."""
    path = str(path)
    dot = path.rfind(".")
    stem, suffix = (path[:dot], path[dot:]) if dot > max(path.rfind("/"), 0) else (path, "")
    digits = len(str(count))
    return [f"{stem}-{number:0{digits}}{suffix}" for number in range(1, count + 1)]


def save_pages(path, figures):
    """Writes the pages of a chart: one file under the name given, or several named in order; the names."""
    if len(figures) == 1:
        save_chart(path, figures[0])
        return [str(path)]
    paths = page_paths(path, len(figures))
    for page, figure_ in zip(paths, figures):
        save_chart(page, figure_)
    return paths

