// Every bound control, and the units of KivControls in the order they start.
#pragma once

#include "controls/KivChart.h"
#include "controls/KivCtrls.h"
#include "controls/KivEditGrid.h"
#include "controls/KivEntry.h"
#include "controls/KivGrid.h"
#include "controls/KivLookup.h"
#include "controls/KivNavigator.h"

// Pairs each unit of bound controls with its start and stop functions, in one table from which the
// library starts them on loading. A new unit needs an entry here for its Initialize to be run with
// the others.
inline constexpr TUnit KivControlsUnits[] = {
    {"KivCtrls", KivCtrls::Initialize, KivCtrls::Finalize},
    {"KivGrid", KivGrid::Initialize, KivGrid::Finalize},
    {"KivEditGrid", KivEditGrid::Initialize, KivEditGrid::Finalize},
    {"KivLookup", KivLookup::Initialize, KivLookup::Finalize},
    {"KivEntry", KivEntry::Initialize, KivEntry::Finalize},
    {"KivNavigator", KivNavigator::Initialize, KivNavigator::Finalize},
    {"KivChart", KivChart::Initialize, KivChart::Finalize}};
