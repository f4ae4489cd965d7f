/*
 * Registers under its class name a strategy whose Invoke ignores both arguments and returns at
 * once.
 */
#include "PrjUpgradeCalendarTaskManagerStrategy2024.h"

#include "StrategyRegistry.h"

namespace {

const CStrategyRegistration<CPrjUpgradeCalendarTaskManagerStrategy2024> s_registration(
    "CPrjUpgradeCalendarTaskManagerStrategy2024");

}  // namespace

CPrjUpgradeCalendarTaskManagerStrategy2024::~CPrjUpgradeCalendarTaskManagerStrategy2024() = default;

void CPrjUpgradeCalendarTaskManagerStrategy2024::Invoke(CHandlerContext&, CMigrationState&) {}
