// The reference's drag coefficient by Mach number: a table's rows read
// linearly between them and held beyond its ends; the standard G1 and G7
// tables compiled in (from the project's data/drag-tables).
#pragma once

#include <string>
#include <vector>

struct DragRow {
    double mach, cd;
};

using DragFunction = std::vector<DragRow>;

// "G1" or "G7"; empty for any other name.
DragFunction standardDragFunction(const std::string& name);

double dragCoefficientAt(const DragFunction& f, double mach);
