// The built-in depreciation tables: useful lives and, per life, the straight-line and
// declining-balance rates, held as exact thousandths so no rate ever passes through a float, and
// fixed at compile time so they are there before any unit starts.
#include "depreciation/Deprec.h"

namespace {
constexpr Currency Rate(int Thousandths) {
  return Currency::FromScaled(int64_t(Thousandths) * 10);
}
}  // namespace

constinit const int32_t DurableTable[DeprecTableSize] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 45, 47, 50, 55, 60, 65};

constinit const Currency DpRatioTableForLinear[DeprecTableSize] = {
    Rate(500), Rate(333), Rate(250), Rate(200), Rate(166), Rate(142), Rate(125), Rate(111),
    Rate(100), Rate(90),  Rate(83),  Rate(76),  Rate(71),  Rate(66),  Rate(62),  Rate(58),
    Rate(55),  Rate(52),  Rate(50),  Rate(48),  Rate(46),  Rate(44),  Rate(42),  Rate(40),
    Rate(39),  Rate(37),  Rate(36),  Rate(35),  Rate(34),  Rate(33),  Rate(32),  Rate(31),
    Rate(30),  Rate(29),  Rate(28),  Rate(27),  Rate(27),  Rate(26),  Rate(25),  Rate(24),
    Rate(23),  Rate(22),  Rate(20),  Rate(19),  Rate(17),  Rate(16)};

constinit const Currency DpRatioTableForExp[DeprecTableSize] = {
    Rate(684), Rate(536), Rate(438), Rate(369), Rate(319), Rate(280), Rate(250), Rate(226),
    Rate(206), Rate(189), Rate(175), Rate(162), Rate(152), Rate(142), Rate(134), Rate(127),
    Rate(120), Rate(114), Rate(109), Rate(104), Rate(99),  Rate(95),  Rate(92),  Rate(88),
    Rate(85),  Rate(82),  Rate(79),  Rate(76),  Rate(74),  Rate(72),  Rate(69),  Rate(67),
    Rate(66),  Rate(64),  Rate(62),  Rate(60),  Rate(59),  Rate(57),  Rate(56),  Rate(53),
    Rate(50),  Rate(48),  Rate(45),  Rate(41),  Rate(38),  Rate(35)};

// Empty until the unit starts. Held in storage that is constant-initialised (no static constructor
// can overwrite what the start put there) and never destroyed (the stop may run after this file's
// statics are gone and still finds live strings to release).
// clang 14 cannot run the standard library's string constructor at compile time: there the storage
// is set up by this file's static constructor, which runs before any unit starts.
#if defined(__clang__) && __clang_major__ < 15
#define KIV_MODE_CONSTINIT
#else
#define KIV_MODE_CONSTINIT constinit
#endif
namespace {
union TModeStrings {
  String S[3];
  constexpr TModeStrings() : S{} {}
  ~TModeStrings() {}
};
KIV_MODE_CONSTINIT TModeStrings ModeStrings;
}  // namespace
constinit String (&DeprecModeStrings)[3] = ModeStrings.S;

const TTypeInfo* TypeInfoFor(TypeTag<TDeprecMode>) {
  static const TTypeInfo I = EnumTypeInfo("TDeprecMode", {"dmLinear", "dmExp", "dmUser"});
  return &I;
}
