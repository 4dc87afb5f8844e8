// The demo shop of `corvane-db demo`: a job shop with mills, lathes and mill-turn machines, its
// customers, parts, tool lists and tool library. Everything comes from one seeded generator, so
// the same seed gives the same shop on every machine. Large shops (100,000 tool lists and
// millions of tools) are written through the SQLite API directly, in one transaction, with the
// tool texts prepared once per machine and bound without copies.

#include "data/DataError.h"
#include "data/FileNames.h"
#include "dbtool/DbConnection.h"
#include "dbtool/DbTool.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace corvane::dbtool {

namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers: SplitMix64, identical on every platform (the standard distributions are not).

class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    quint32 below(quint32 n) { return quint32(((next() >> 32) * quint64(n)) >> 32); }
    int range(int lo, int hi) { return lo + int(below(quint32(hi - lo + 1))); }
    bool chance(int percent) { return int(below(100)) < percent; }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    template <class T> const T& pick(const std::vector<T>& v)
    {
        return v[below(quint32(v.size()))];
    }
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(N)]; }

private:
    quint64 m_state;
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

void replaceAll(std::string& s, const std::string& what, const std::string& with)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// ---------------------------------------------------------------------------------------------
// The shop.

enum class MachineKind { Mill, Drill, Lathe, MillTurn };

struct Machine
{
    const char* model;
    const char* shopName;
    MachineKind kind;
    const char* taper; // tool holder system
    bool inch;
    int fileStyle; // 0 O-number .nc, 1 Okuma .MIN, 2 Heidenhain .h, 3 Mazak .eia
    const char* directory;
    int maxRpm;
};

const Machine machines[] = {
    {"Haas VF-2", "MILL 01", MachineKind::Mill, "CAT40", true, 0, "/srv/nc/haas-vf2", 8100},
    {"Haas VF-4SS", "MILL 02", MachineKind::Mill, "CAT40", true, 0, "/srv/nc/haas-vf4ss", 12000},
    {"Haas UMC-750", "5AX 01", MachineKind::Mill, "CAT40", true, 0, "/srv/nc/haas-umc750", 8100},
    {"Hurco VM20i", "MILL 03", MachineKind::Mill, "CAT40", true, 0, "/srv/nc/hurco-vm20i", 10000},
    {"Okuma Genos M560-V", "MILL 04", MachineKind::Mill, "BT40", false, 1, "/srv/nc/okuma-m560",
     15000},
    {"DMG Mori DMU 50", "5AX 02", MachineKind::Mill, "SK40", false, 2, "/srv/nc/dmu50", 14000},
    {"Makino a51nx", "HMC 01", MachineKind::Mill, "HSK-A63", false, 0, "/srv/nc/makino-a51nx",
     14000},
    {"Brother Speedio S700X2", "DRILL 01", MachineKind::Drill, "BT30", false, 0,
     "/srv/nc/brother-s700", 16000},
    {"Fanuc Robodrill α-D21MiB5", "DRILL 02", MachineKind::Drill, "BT30", false, 0,
     "/srv/nc/robodrill", 24000},
    {"DMG Mori NLX 2500", "LATHE 01", MachineKind::Lathe, "BMT60", false, 0, "/srv/nc/nlx2500",
     4000},
    {"Okuma LB3000 EX II", "LATHE 02", MachineKind::Lathe, "VDI40", false, 1,
     "/srv/nc/okuma-lb3000", 5000},
    {"Doosan Puma 2600SY", "LATHE 03", MachineKind::MillTurn, "BMT65", false, 0,
     "/srv/nc/puma2600sy", 4000},
    {"Mazak Integrex i-200", "MT 01", MachineKind::MillTurn, "CAPTO C6", false, 3,
     "/srv/nc/integrex-i200", 5000},
};
constexpr int machineCount = int(std::size(machines));

bool isLathe(const Machine& m)
{
    return m.kind == MachineKind::Lathe || m.kind == MachineKind::MillTurn;
}

struct Customer
{
    const char* name;
    int partStyle;
    const char* prefix;
    int opStyle; // 0: 10 20 30, 1: OP10 OP20, 2: 1 2 3, 3: OP1 OP2
};

const Customer customers[] = {
    {"Apex Aerospace", 0, "A", 0},         {"Northfield Medical", 3, "NM", 1},
    {"Bergmann Hydraulik", 2, "", 0},      {"Cascade Robotics", 1, "", 2},
    {"Delta Fluid Power", 5, "", 0},       {"Evergreen Marine", 4, "EM", 3},
    {"Falcon Defense Systems", 0, "F", 1}, {"Granite State Valve", 1, "", 0},
    {"Harbor Instruments", 3, "HI", 2},    {"Ironwood Automotive", 2, "", 1},
    {"Juniper Optics", 4, "JO", 0},        {"Keystone Pumps", 5, "", 3},
    {"Lakeside Packaging", 0, "L", 2},     {"Meridian Energy", 3, "ME", 0},
    {"Nordic Motion AB", 2, "", 1},        {"Orion Semiconductor Equipment", 4, "OSE", 0},
    {"Pioneer Agricultural", 1, "", 3},    {"Quantum Labs", 0, "Q", 1},
    {"Redstone Rail", 5, "", 0},           {"Summit Sports", 3, "SS", 2},
};

struct PartMaterial
{
    const char* name;
    int level; // 0 soft (aluminium, brass, plastics), 1 steel, 2 stainless and heat-resistant
};

const PartMaterial partMaterials[] = {
    {"6061-T6 ALUMINUM", 0},
    {"7075-T651 ALUMINUM", 0},
    {"2024-T351 ALUMINUM", 0},
    {"MIC-6 CAST PLATE", 0},
    {"C360 BRASS", 0},
    {"DELRIN (POM)", 0},
    {"PEEK", 0},
    {"1018 CRS", 1},
    {"12L14 STEEL", 1},
    {"1045 STEEL", 1},
    {"4140 PRE-HARD", 1},
    {"A2 TOOL STEEL", 1},
    {"GG25 CAST IRON", 1},
    {"304 STAINLESS", 2},
    {"316L STAINLESS", 2},
    {"17-4 PH H1150", 2},
    {"TI-6AL-4V", 2},
    {"INCONEL 718", 2},
};
const double lifeFactor[3] = {3.0, 1.0, 0.4};
const double speedFactor[3] = {2.5, 1.0, 0.45};

const char* const partNouns[] = {
    "BRACKET", "HOUSING", "MANIFOLD",  "FLANGE", "COVER",  "BASE PLATE", "BEARING CAP",
    "ADAPTER", "MOUNT",   "CLAMP",     "LEVER",  "YOKE",   "END CAP",    "VALVE BODY",
    "BLOCK",   "PLATE",   "ENCLOSURE", "ARM",    "GUSSET", "CARRIER",    "FRAME",
};
const char* const turnedNouns[] = {
    "SHAFT", "BUSHING", "SLEEVE", "PISTON", "FITTING", "NOZZLE",  "PIN", "SPACER",
    "HUB",   "ROLLER",  "STUD",   "COLLAR", "PLUG",    "SPINDLE", "NUT", "GEAR BLANK",
};
const char* const partQualifiers[] = {
    "MOTOR", "PUMP",  "SENSOR",  "UPPER",     "LOWER",   "LH",    "RH",     "MAIN",  "REAR",
    "FRONT", "DRIVE", "GEARBOX", "HYDRAULIC", "BATTERY", "IDLER", "CAMERA", "VALVE", "CYLINDER",
};
// What a first operation does, and what the operations after it do.
const char* const millFirstOps[] = {"OP1 - FIRST SIDE", "ROUGH & FINISH TOP", "5-AXIS COMPLETE",
                                    "POCKETS & HOLES", "FACE, PROFILE & DRILL"};
const char* const millLaterOps[] = {
    "FLIP - FACE TO THICKNESS",    "SIDE 2 - CHAMFERS", "DRILL & TAP",
    "END FEATURES ON ANGLE PLATE", "BORE & REAM",       "FINISH PROFILE"};
const char* const latheFirstOps[] = {"TURN OD / FACE / DRILL", "BAR FED COMPLETE",
                                     "BORE ID & GROOVE"};
const char* const latheLaterOps[] = {"2ND SIDE - FACE TO LENGTH", "THREAD & PART OFF",
                                     "MILL FLATS & CROSS DRILL"};
const char* const millFixtures[] = {
    "6\" KURT VISE",     "KURT DX6 DOUBLE VISE", "LANG MAKRO-GRIP 125",
    "ORANGE VISE 5AX",   "TOMBSTONE 4-SIDED",    "VACUUM TABLE",
    "MITEE-BITE PALLET", "5TH AXIS DOVETAIL",    "ANGLE PLATE 90°",
    "SOFT JAWS",
};
const char* const latheFixtures[] = {
    "3-JAW CHUCK HARD JAWS", "3-JAW SOFT JAWS", "5C COLLET CHUCK", "BAR FEED",
    "EXPANDING MANDREL",     "4-JAW CHUCK",
};
const char* const toolNotes[] = {
    "CHECK RUNOUT < 0.01",
    "USE THRU COOLANT 70 BAR",
    "KEEP STICK-OUT AS SHORT AS POSSIBLE",
    "NEW INSERTS FOR FIRST PART",
    "PECK 2 MM",
    "MEASURE TOOL LENGTH AFTER EVERY CHANGE",
    "SHARED WITH NEXT OP - DO NOT MOVE",
    "WATCH CHIP EVACUATION IN DEEP POCKETS",
    "REDUCE FEED 50% ON FIRST CUT",
    "SPARE IN CRIB DRAWER 14",
    "GRIND R0.2 ON CORNERS\r\nSPARE IN CRIB DRAWER 7",
    "SETTER: CHECK DIAMETER ON PRESETTER\r\nLIMIT +0/-0.01",
};
const char* const coolants[] = {"FLOOD", "THRU SPINDLE", "HIGH PRESSURE 70 BAR",
                                "MIST",  "AIR BLAST",    "DRY"};
const char* const brands[] = {"Sandvik Coromant",
                              "Kennametal",
                              "Iscar",
                              "Seco",
                              "Walter",
                              "Mitsubishi",
                              "Kyocera",
                              "Tungaloy",
                              "Harvey Tool",
                              "Helical",
                              "OSG",
                              "Guhring",
                              "YG-1",
                              "Emuge",
                              "Garr",
                              "Dormer"};
const char* const numParts[] = {"1",   "2",   "5",   "10",   "12",   "20",   "25",  "40",
                                "50",  "60",  "75",  "100",  "120",  "150",  "200", "250",
                                "300", "500", "750", "1000", "1500", "2500", "5000"};

// ---------------------------------------------------------------------------------------------
// Tools. A family is a kind of tool in several sizes; a variant is one concrete tool of a
// family, with every text ready to be written.

struct Size
{
    const char* name;
    double dia;       // in the machine's unit
    double pitch = 0; // taps and thread mills
};

enum class Comp { None, DNumber, Fixed };

// How a family cuts: figures for steel, scaled for other part materials.
struct Cutting
{
    double life = 0;       // parts per tool
    double depth = 0;      // typical depth, times the diameter
    double standOut = 0;   // stand-out, times the diameter, added to a base
    double vc = 0;         // cutting speed, m/min; 0: no speed
    double feedPerRev = 0; // feed per revolution, times the diameter; 0: the pitch (taps)
};

struct Family
{
    int order = 0; // its place in a typical sequence of tools
    const char* type = "";
    std::vector<const char*> descriptions; // %s: the size's name
    std::vector<Size> sizes;
    std::vector<const char*> materials;
    std::vector<const char*> inserts = {}; // empty: a solid tool
    std::vector<const char*> brands;
    std::vector<const char*> holders; // {T}: the holder system, {S}: the size
    std::vector<const char*> coolants;
    std::vector<const char*> purposes;
    Cutting cut;
    const char* radius = nullptr; // nullptr: 0 for solid tools; "ball": half the diameter
    Comp comp = Comp::None;
    const char* compText = nullptr; // with Comp::Fixed
    int maxPerList = 99;            // at most this many of the family in one tool list
};

using Families = std::vector<Family>;

const std::vector<const char*> millHolders = {"{T} ER32 COLLET", "{T} SHRINK FIT Ø{S}",
                                              "{T} HYDRAULIC Ø{S}", "{T} END MILL HOLDER Ø{S}"};
const std::vector<const char*> drillHolders = {"{T} ER32 COLLET", "{T} HYDRAULIC Ø{S}",
                                               "{T} DRILL CHUCK 1-13"};
const std::vector<const char*> tapHolders = {"{T} SYNCHRO TAP HOLDER", "{T} ER32 TAP COLLET"};
const std::vector<const char*> solidBrands = {"Harvey Tool", "Helical",          "OSG",
                                              "Kennametal",  "Sandvik Coromant", "YG-1",
                                              "Garr",        "Guhring",          "Mitsubishi"};
const std::vector<const char*> insertBrands = {"Sandvik Coromant", "Kennametal", "Iscar",   "Seco",
                                               "Walter",           "Mitsubishi", "Tungaloy"};
const std::vector<const char*> tapBrands = {"OSG", "Emuge", "Guhring", "YG-1", "Dormer"};
const std::vector<const char*> latheBrands = {
    "Sandvik Coromant", "Kennametal", "Iscar",   "Seco",
    "Walter",           "Mitsubishi", "Kyocera", "Tungaloy"};

const Families& metricMillFamilies()
{
    static const Families f{
        {.order = 0,
         .type = "FACE MILL",
         .descriptions = {"Ø%s FACE MILL 45°", "Ø%s FACE MILL 90°"},
         .sizes = {{"40", 40}, {"50", 50}, {"63", 63}, {"80", 80}},
         .materials = {"CARBIDE INS"},
         .inserts = {"SEKT 1204AFTN", "ODMT 060508", "APKT 1604PDR"},
         .brands = insertBrands,
         .holders = {"{T} SHELL MILL ARBOR Ø22", "{T} SHELL MILL ARBOR Ø27"},
         .coolants = {"AIR BLAST", "FLOOD"},
         .purposes = {"FACE TOP", "FACE TO THICKNESS", "SKIM FACE"},
         .cut = {.life = 400, .depth = 0.04, .standOut = 0.5, .vc = 250, .feedPerRev = 0.015},
         .radius = "0.8",
         .maxPerList = 1},
        {.order = 1,
         .type = "SHOULDER MILL",
         .descriptions = {"Ø%s SHOULDER MILL 90°"},
         .sizes = {{"20", 20}, {"25", 25}, {"32", 32}},
         .materials = {"CARBIDE INS"},
         .inserts = {"APKT 1604PDR", "R390-11T308M-PM", "XOMX 090308TR"},
         .brands = insertBrands,
         .holders = {"{T} END MILL HOLDER Ø{S}"},
         .coolants = {"FLOOD"},
         .purposes = {"ROUGH OUTSIDE", "ROUGH SHOULDER"},
         .cut = {.life = 250, .depth = 0.3, .standOut = 1.5, .vc = 200, .feedPerRev = 0.02},
         .radius = "0.8",
         .comp = Comp::DNumber,
         .maxPerList = 1},
        {.order = 1,
         .type = "END MILL",
         .descriptions = {"Ø%s 3FL CARBIDE END MILL", "Ø%s 4FL CARBIDE ROUGHER",
                          "Ø%s 5FL HPC END MILL"},
         .sizes = {{"6", 6}, {"8", 8}, {"10", 10}, {"12", 12}, {"16", 16}, {"20", 20}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = millHolders,
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"ROUGH POCKETS", "ROUGH PROFILE", "ADAPTIVE CLEARING", "ROUGH OUTSIDE"},
         .cut = {.life = 180, .depth = 1.5, .standOut = 3.0, .vc = 120, .feedPerRev = 0.02},
         .comp = Comp::DNumber},
        {.order = 2,
         .type = "END MILL",
         .descriptions = {"Ø%s 4FL FINISH END MILL", "Ø%s R0.5 4FL END MILL",
                          "Ø%s 3FL ALU END MILL"},
         .sizes = {{"3", 3}, {"4", 4}, {"6", 6}, {"8", 8}, {"10", 10}, {"12", 12}, {"16", 16}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = millHolders,
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"FINISH WALLS", "FINISH FLOORS", "FINISH PROFILE", "FINISH POCKETS"},
         .cut = {.life = 220, .depth = 1.0, .standOut = 3.5, .vc = 140, .feedPerRev = 0.015},
         .radius = "0.5",
         .comp = Comp::DNumber},
        {.order = 2,
         .type = "BALL MILL",
         .descriptions = {"Ø%s 2FL BALL END MILL"},
         .sizes = {{"2", 2}, {"3", 3}, {"4", 4}, {"6", 6}, {"8", 8}, {"10", 10}, {"12", 12}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = millHolders,
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"3D FINISH", "FINISH FILLETS", "SEMI-FINISH SURFACES"},
         .cut = {.life = 150, .depth = 0.5, .standOut = 4.0, .vc = 150, .feedPerRev = 0.012},
         .radius = "ball"},
        {.order = 2,
         .type = "BULL NOSE",
         .descriptions = {"Ø%s R1 BULL NOSE 4FL"},
         .sizes = {{"6", 6}, {"10", 10}, {"12", 12}, {"16", 16}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = millHolders,
         .coolants = {"FLOOD"},
         .purposes = {"SEMI-FINISH FLOORS", "FINISH FLOORS"},
         .cut = {.life = 200, .depth = 0.8, .standOut = 3.5, .vc = 140, .feedPerRev = 0.015},
         .radius = "1",
         .comp = Comp::DNumber,
         .maxPerList = 2},
        {.order = 3,
         .type = "SPOT DRILL",
         .descriptions = {"Ø%s SPOT DRILL 90°", "Ø%s NC SPOT DRILL 120°"},
         .sizes = {{"6", 6}, {"10", 10}, {"12", 12}, {"16", 16}},
         .materials = {"CARBIDE", "HSS-CO"},
         .brands = solidBrands,
         .holders = drillHolders,
         .coolants = {"FLOOD"},
         .purposes = {"SPOT ALL HOLES", "SPOT & CHAMFER"},
         .cut = {.life = 600, .depth = 0.3, .standOut = 2.5, .vc = 80, .feedPerRev = 0.01},
         .maxPerList = 1},
        {.order = 3,
         .type = "CENTER DRILL",
         .descriptions = {"%s CENTER DRILL 60°"},
         .sizes = {{"#2", 5}, {"#3", 8}},
         .materials = {"HSS"},
         .brands = {"Dormer", "Guhring", "YG-1"},
         .holders = drillHolders,
         .coolants = {"FLOOD"},
         .purposes = {"CENTER DRILL"},
         .cut = {.life = 500, .depth = 0.4, .standOut = 3.0, .vc = 25, .feedPerRev = 0.01},
         .maxPerList = 1},
        {.order = 4,
         .type = "DRILL",
         .descriptions = {"Ø%s CARBIDE DRILL 5xD", "Ø%s HSS-CO JOBBER DRILL",
                          "Ø%s CARBIDE DRILL 8xD COOLANT-FED"},
         .sizes = {{"2.5", 2.5},
                   {"3.3", 3.3},
                   {"4.2", 4.2},
                   {"5.0", 5},
                   {"5.5", 5.5},
                   {"6.0", 6},
                   {"6.6", 6.6},
                   {"6.8", 6.8},
                   {"8.0", 8},
                   {"8.5", 8.5},
                   {"9.0", 9},
                   {"10.2", 10.2},
                   {"11.0", 11},
                   {"12.0", 12},
                   {"14.0", 14},
                   {"17.5", 17.5}},
         .materials = {"CARBIDE", "HSS-CO"},
         .brands = {"Guhring", "Kennametal", "Sandvik Coromant", "OSG", "Walter", "Dormer", "YG-1",
                    "Mitsubishi"},
         .holders = drillHolders,
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"DRILL THRU", "DRILL FOR TAP", "PECK DRILL", "DRILL BLIND HOLES"},
         .cut = {.life = 300, .depth = 3.0, .standOut = 6.0, .vc = 80, .feedPerRev = 0.02}},
        {.order = 4,
         .type = "DRILL",
         .descriptions = {"Ø%s U-DRILL 3xD"},
         .sizes = {{"20", 20}, {"25", 25}, {"32", 32}},
         .materials = {"CARBIDE INS"},
         .inserts = {"SPMG 07T308", "880-0603W08H-P-GR", "WCMX 050308"},
         .brands = insertBrands,
         .holders = {"{T} WELDON Ø{S}"},
         .coolants = {"THRU SPINDLE"},
         .purposes = {"DRILL THRU", "DRILL CORE HOLE"},
         .cut = {.life = 250, .depth = 2.5, .standOut = 2.0, .vc = 180, .feedPerRev = 0.005},
         .maxPerList = 1},
        {.order = 5,
         .type = "REAMER",
         .descriptions = {"Ø%s H7 CARBIDE REAMER", "Ø%s H7 MACHINE REAMER"},
         .sizes = {{"5", 5}, {"6", 6}, {"8", 8}, {"10", 10}, {"12", 12}, {"16", 16}, {"20", 20}},
         .materials = {"CARBIDE", "HSS-E"},
         .brands = {"Guhring", "Mapal", "Dormer", "Kennametal"},
         .holders = {"{T} HYDRAULIC Ø{S}", "{T} ER32 COLLET"},
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"REAM H7", "REAM DOWEL HOLES"},
         .cut = {.life = 400, .depth = 2.5, .standOut = 5.0, .vc = 20, .feedPerRev = 0.02},
         .maxPerList = 3},
        {.order = 5,
         .type = "BORING",
         .descriptions = {"Ø%s FINE BORING HEAD"},
         .sizes = {{"20-27", 24}, {"28-36", 32}, {"40-55", 48}},
         .materials = {"CARBIDE INS"},
         .inserts = {"CCMT 060204", "TPMT 110304", "CCGT 09T302"},
         .brands = {"BIG Kaiser", "Sandvik Coromant", "Seco"},
         .holders = {"{T} BORING HEAD SHANK"},
         .coolants = {"FLOOD"},
         .purposes = {"FINISH BORE", "ROUGH BORE"},
         .cut = {.life = 300, .depth = 1.0, .standOut = 3.0, .vc = 150, .feedPerRev = 0.004},
         .radius = "0.2",
         .maxPerList = 2},
        {.order = 6,
         .type = "TAP",
         .descriptions = {"%s SPIRAL POINT TAP", "%s SPIRAL FLUTE TAP", "%s FORM TAP"},
         .sizes = {{"M3x0.5", 3, 0.5},
                   {"M4x0.7", 4, 0.7},
                   {"M5x0.8", 5, 0.8},
                   {"M6x1.0", 6, 1.0},
                   {"M8x1.25", 8, 1.25},
                   {"M10x1.5", 10, 1.5},
                   {"M12x1.75", 12, 1.75},
                   {"M16x2.0", 16, 2.0}},
         .materials = {"HSS-E", "HSS-E PM", "CARBIDE"},
         .brands = tapBrands,
         .holders = tapHolders,
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"TAP THRU", "TAP BLIND", "RIGID TAP"},
         .cut = {.life = 350, .depth = 1.8, .standOut = 5.0, .vc = 10, .feedPerRev = 0}},
        {.order = 6,
         .type = "THREAD MILL",
         .descriptions = {"%s THREAD MILL"},
         .sizes = {{"M6x1.0", 6, 1.0},
                   {"M8x1.25", 8, 1.25},
                   {"M10x1.5", 10, 1.5},
                   {"M12x1.75", 12, 1.75}},
         .materials = {"CARBIDE"},
         .brands = {"Emuge", "OSG", "Vargus", "Harvey Tool"},
         .holders = {"{T} HYDRAULIC Ø12", "{T} ER32 COLLET"},
         .coolants = {"FLOOD"},
         .purposes = {"THREAD MILL", "THREAD MILL BLIND"},
         .cut = {.life = 500, .depth = 1.5, .standOut = 4.0, .vc = 90, .feedPerRev = 0.025},
         .comp = Comp::DNumber,
         .maxPerList = 2},
        {.order = 7,
         .type = "CHAMFER MILL",
         .descriptions = {"Ø%s CHAMFER MILL 90°", "Ø%s CHAMFER MILL 60°"},
         .sizes = {{"6", 6}, {"10", 10}, {"12", 12}, {"16", 16}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = millHolders,
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"CHAMFER EDGES", "DEBURR", "CHAMFER HOLES"},
         .cut = {.life = 800, .depth = 0.1, .standOut = 2.5, .vc = 120, .feedPerRev = 0.01},
         .comp = Comp::DNumber},
        {.order = 7,
         .type = "DEBURR",
         .descriptions = {"Ø%s BACK CHAMFER TOOL"},
         .sizes = {{"6", 6}, {"10", 10}},
         .materials = {"CARBIDE"},
         .brands = {"Harvey Tool", "Heule", "Vargus"},
         .holders = millHolders,
         .coolants = {"FLOOD"},
         .purposes = {"BACK CHAMFER"},
         .cut = {.life = 900, .depth = 0.1, .standOut = 4.0, .vc = 80, .feedPerRev = 0.01},
         .maxPerList = 1},
        {.order = 7,
         .type = "ENGRAVING",
         .descriptions = {"Ø%s ENGRAVING TOOL 60°"},
         .sizes = {{"6", 6}},
         .materials = {"CARBIDE"},
         .brands = {"Harvey Tool", "Mitsubishi"},
         .holders = {"{T} ER32 COLLET"},
         .coolants = {"MIST", "DRY"},
         .purposes = {"ENGRAVE PART NUMBER"},
         .cut = {.life = 1000, .depth = 0.02, .standOut = 2.5, .vc = 100, .feedPerRev = 0.005},
         .maxPerList = 1},
        {.order = 8,
         .type = "PROBE",
         .descriptions = {"RENISHAW OMP40 PROBE"},
         .sizes = {{"", 6}},
         .materials = {"RUBY TIP"},
         .brands = {"Renishaw"},
         .holders = {"{T} PROBE SHANK"},
         .coolants = {"DRY"},
         .purposes = {"PROBE WORK OFFSET", "PROBE BORE"},
         .cut = {.life = 0, .depth = 0, .standOut = 8.0, .vc = 0, .feedPerRev = 0},
         .maxPerList = 1},
    };
    return f;
}

const Families& inchMillFamilies()
{
    static const Families f{
        {.order = 0,
         .type = "FACE MILL",
         .descriptions = {"%s FACE MILL 45°"},
         .sizes = {{"2.0", 2.0}, {"2.5", 2.5}, {"3.0", 3.0}},
         .materials = {"CARBIDE INS"},
         .inserts = {"SEKT 43AFTN", "APKT 1604PDR", "ODMT 050408"},
         .brands = insertBrands,
         .holders = {"{T} SHELL MILL ARBOR 3/4", "{T} SHELL MILL ARBOR 1"},
         .coolants = {"AIR BLAST", "FLOOD"},
         .purposes = {"FACE TOP", "FACE TO THICKNESS", "SKIM FACE"},
         .cut = {.life = 400, .depth = 0.03, .standOut = 0.5, .vc = 250, .feedPerRev = 0.015},
         .radius = "0.031",
         .maxPerList = 1},
        {.order = 1,
         .type = "END MILL",
         .descriptions = {"%s 4FL CARBIDE END MILL", "%s 3FL ALUMINUM END MILL", "%s 4FL ROUGHER"},
         .sizes = {{"1/4", 0.25},
                   {"3/8", 0.375},
                   {"1/2", 0.5},
                   {"5/8", 0.625},
                   {"3/4", 0.75},
                   {"1", 1.0}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} ER32 COLLET", "{T} SHRINK FIT {S}", "{T} END MILL HOLDER {S}"},
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"ROUGH POCKETS", "ROUGH PROFILE", "ADAPTIVE CLEARING", "ROUGH OUTSIDE"},
         .cut = {.life = 180, .depth = 1.5, .standOut = 3.0, .vc = 120, .feedPerRev = 0.02},
         .comp = Comp::DNumber},
        {.order = 2,
         .type = "END MILL",
         .descriptions = {"%s 4FL CR .030 END MILL", "%s 4FL FINISH END MILL"},
         .sizes = {{"1/8", 0.125}, {"3/16", 0.1875}, {"1/4", 0.25}, {"3/8", 0.375}, {"1/2", 0.5}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} ER32 COLLET", "{T} SHRINK FIT {S}", "{T} END MILL HOLDER {S}"},
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"FINISH WALLS", "FINISH FLOORS", "FINISH PROFILE", "FINISH POCKETS"},
         .cut = {.life = 220, .depth = 1.0, .standOut = 3.5, .vc = 140, .feedPerRev = 0.015},
         .radius = "0.030",
         .comp = Comp::DNumber},
        {.order = 2,
         .type = "BALL MILL",
         .descriptions = {"%s 2FL BALL END MILL"},
         .sizes = {{"1/16", 0.0625},
                   {"1/8", 0.125},
                   {"3/16", 0.1875},
                   {"1/4", 0.25},
                   {"3/8", 0.375},
                   {"1/2", 0.5}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} ER32 COLLET", "{T} SHRINK FIT {S}"},
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"3D FINISH", "FINISH FILLETS", "SEMI-FINISH SURFACES"},
         .cut = {.life = 150, .depth = 0.5, .standOut = 4.0, .vc = 150, .feedPerRev = 0.012},
         .radius = "ball"},
        {.order = 3,
         .type = "SPOT DRILL",
         .descriptions = {"%s SPOT DRILL 90°"},
         .sizes = {{"1/4", 0.25}, {"3/8", 0.375}, {"1/2", 0.5}, {"3/4", 0.75}},
         .materials = {"CARBIDE", "HSS-CO"},
         .brands = solidBrands,
         .holders = {"{T} ER32 COLLET", "{T} DRILL CHUCK 0-1/2"},
         .coolants = {"FLOOD"},
         .purposes = {"SPOT ALL HOLES", "SPOT & CHAMFER"},
         .cut = {.life = 600, .depth = 0.3, .standOut = 2.5, .vc = 80, .feedPerRev = 0.01},
         .maxPerList = 1},
        {.order = 4,
         .type = "DRILL",
         .descriptions = {"%s CARBIDE DRILL", "%s JOBBER DRILL", "%s SCREW MACHINE DRILL"},
         .sizes = {{"#43", 0.089},
                   {"#29", 0.136},
                   {"#21", 0.159},
                   {"#7", 0.201},
                   {"F", 0.257},
                   {"1/4", 0.25},
                   {"5/16", 0.3125},
                   {"21/64", 0.328},
                   {"U", 0.368},
                   {"3/8", 0.375},
                   {"27/64", 0.422},
                   {"1/2", 0.5},
                   {"17/32", 0.531}},
         .materials = {"CARBIDE", "HSS-CO"},
         .brands = {"Guhring", "Kennametal", "OSG", "Dormer", "YG-1", "Titex"},
         .holders = {"{T} ER32 COLLET", "{T} DRILL CHUCK 0-1/2"},
         .coolants = {"FLOOD", "THRU SPINDLE"},
         .purposes = {"DRILL THRU", "DRILL FOR TAP", "PECK DRILL", "DRILL BLIND HOLES"},
         .cut = {.life = 300, .depth = 3.0, .standOut = 6.0, .vc = 80, .feedPerRev = 0.02}},
        {.order = 5,
         .type = "REAMER",
         .descriptions = {"%s CARBIDE REAMER"},
         .sizes = {{"0.1875", 0.1875},
                   {"0.2500", 0.25},
                   {"0.3125", 0.3125},
                   {"0.3750", 0.375},
                   {"0.5000", 0.5}},
         .materials = {"CARBIDE"},
         .brands = {"Guhring", "Dormer", "Kennametal"},
         .holders = {"{T} ER32 COLLET"},
         .coolants = {"FLOOD"},
         .purposes = {"REAM", "REAM DOWEL HOLES"},
         .cut = {.life = 400, .depth = 2.5, .standOut = 5.0, .vc = 20, .feedPerRev = 0.02},
         .maxPerList = 3},
        {.order = 5,
         .type = "BORING",
         .descriptions = {"%s FINE BORING HEAD"},
         .sizes = {{"0.75-1.00", 0.9}, {"1.00-1.50", 1.25}},
         .materials = {"CARBIDE INS"},
         .inserts = {"CCMT 21.51", "TPMT 221"},
         .brands = {"BIG Kaiser", "Criterion"},
         .holders = {"{T} BORING HEAD SHANK"},
         .coolants = {"FLOOD"},
         .purposes = {"FINISH BORE", "ROUGH BORE"},
         .cut = {.life = 300, .depth = 1.0, .standOut = 3.0, .vc = 150, .feedPerRev = 0.004},
         .radius = "0.008",
         .maxPerList = 2},
        {.order = 6,
         .type = "TAP",
         .descriptions = {"%s SPIRAL POINT TAP", "%s SPIRAL FLUTE TAP", "%s FORM TAP"},
         .sizes = {{"4-40 UNC", 0.112, 1.0 / 40},
                   {"6-32 UNC", 0.138, 1.0 / 32},
                   {"8-32 UNC", 0.164, 1.0 / 32},
                   {"10-32 UNF", 0.19, 1.0 / 32},
                   {"1/4-20 UNC", 0.25, 1.0 / 20},
                   {"5/16-18 UNC", 0.3125, 1.0 / 18},
                   {"3/8-16 UNC", 0.375, 1.0 / 16},
                   {"1/2-13 UNC", 0.5, 1.0 / 13},
                   {"1/4-18 NPT", 0.54, 1.0 / 18}},
         .materials = {"HSS-E", "HSS-E PM", "CARBIDE"},
         .brands = tapBrands,
         .holders = {"{T} SYNCHRO TAP HOLDER", "{T} TENSION-COMP TAP HOLDER"},
         .coolants = {"FLOOD"},
         .purposes = {"TAP THRU", "TAP BLIND", "RIGID TAP"},
         .cut = {.life = 350, .depth = 1.8, .standOut = 5.0, .vc = 10, .feedPerRev = 0}},
        {.order = 6,
         .type = "THREAD MILL",
         .descriptions = {"%s THREAD MILL"},
         .sizes = {{"1/4-20", 0.25, 1.0 / 20}, {"3/8-16", 0.375, 1.0 / 16}},
         .materials = {"CARBIDE"},
         .brands = {"Emuge", "OSG", "Harvey Tool"},
         .holders = {"{T} SHRINK FIT 1/4", "{T} ER32 COLLET"},
         .coolants = {"FLOOD"},
         .purposes = {"THREAD MILL"},
         .cut = {.life = 500, .depth = 1.5, .standOut = 4.0, .vc = 90, .feedPerRev = 0.025},
         .comp = Comp::DNumber,
         .maxPerList = 2},
        {.order = 7,
         .type = "CHAMFER MILL",
         .descriptions = {"%s CHAMFER MILL 90°", "%s CHAMFER MILL 82°"},
         .sizes = {{"1/4", 0.25}, {"1/2", 0.5}, {"3/4", 0.75}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} ER32 COLLET", "{T} END MILL HOLDER {S}"},
         .coolants = {"FLOOD", "MIST"},
         .purposes = {"CHAMFER EDGES", "DEBURR", "CHAMFER HOLES"},
         .cut = {.life = 800, .depth = 0.1, .standOut = 2.5, .vc = 120, .feedPerRev = 0.01},
         .comp = Comp::DNumber},
        {.order = 8,
         .type = "PROBE",
         .descriptions = {"RENISHAW OMP40 PROBE"},
         .sizes = {{"", 0.25}},
         .materials = {"RUBY TIP"},
         .brands = {"Renishaw"},
         .holders = {"{T} PROBE SHANK"},
         .coolants = {"DRY"},
         .purposes = {"PROBE WORK OFFSET", "PROBE BORE"},
         .cut = {.life = 0, .depth = 0, .standOut = 8.0, .vc = 0, .feedPerRev = 0},
         .maxPerList = 1},
    };
    return f;
}

const Families& latheFamilies()
{
    static const Families f{
        {.order = 0,
         .type = "TURNING",
         .descriptions = {"OD ROUGH CNMG 120408"},
         .sizes = {{"", 25}},
         .materials = {"CARBIDE INS"},
         .inserts = {"CNMG 120408-PM 4325", "CNMG 120408-MM 2025"},
         .brands = latheBrands,
         .holders = {"PCLNR 2525M12", "DCLNR 2525M12"},
         .coolants = {"FLOOD", "HIGH PRESSURE 70 BAR"},
         .purposes = {"ROUGH OD", "ROUGH FACE & OD"},
         .cut = {.life = 150, .depth = 2.5, .standOut = 1.2, .vc = 220, .feedPerRev = 0.3},
         .radius = "0.8",
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
        {.order = 0,
         .type = "TURNING",
         .descriptions = {"FACE & TURN WNMG 080408"},
         .sizes = {{"", 25}},
         .materials = {"CARBIDE INS"},
         .inserts = {"WNMG 080408-PM 4325", "WNMG 080408-MF 2015"},
         .brands = latheBrands,
         .holders = {"PWLNR 2525M08"},
         .coolants = {"FLOOD"},
         .purposes = {"FACE", "ROUGH FACE & OD"},
         .cut = {.life = 150, .depth = 2.0, .standOut = 1.2, .vc = 220, .feedPerRev = 0.25},
         .radius = "0.8",
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
        {.order = 1,
         .type = "TURNING",
         .descriptions = {"OD FINISH DNMG 150404"},
         .sizes = {{"", 25}},
         .materials = {"CARBIDE INS"},
         .inserts = {"DNMG 150404-PF 4315"},
         .brands = latheBrands,
         .holders = {"PDJNR 2525M15"},
         .coolants = {"FLOOD"},
         .purposes = {"FINISH OD", "FINISH FACE & OD"},
         .cut = {.life = 250, .depth = 0.5, .standOut = 1.2, .vc = 260, .feedPerRev = 0.12},
         .radius = "0.4",
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
        {.order = 1,
         .type = "TURNING",
         .descriptions = {"OD FINISH VNMG 160404"},
         .sizes = {{"", 25}},
         .materials = {"CARBIDE INS", "CERMET"},
         .inserts = {"VNMG 160404-PF 1125"},
         .brands = latheBrands,
         .holders = {"MVJNR 2525M16"},
         .coolants = {"FLOOD"},
         .purposes = {"FINISH OD", "FINISH CONTOUR"},
         .cut = {.life = 250, .depth = 0.5, .standOut = 1.2, .vc = 260, .feedPerRev = 0.12},
         .radius = "0.4",
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
        {.order = 2,
         .type = "SPOT DRILL",
         .descriptions = {"Ø%s SPOT DRILL 90°"},
         .sizes = {{"12", 12}, {"16", 16}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} ER32 AXIAL"},
         .coolants = {"FLOOD"},
         .purposes = {"CENTER DRILL", "SPOT & CHAMFER"},
         .cut = {.life = 600, .depth = 0.3, .standOut = 2.5, .vc = 80, .feedPerRev = 0.01},
         .maxPerList = 1},
        {.order = 2,
         .type = "DRILL",
         .descriptions = {"Ø%s CARBIDE DRILL 5xD", "Ø%s HSS-CO DRILL"},
         .sizes = {{"6.8", 6.8}, {"8.5", 8.5}, {"10.2", 10.2}, {"12.0", 12}, {"14.0", 14}},
         .materials = {"CARBIDE", "HSS-CO"},
         .brands = {"Guhring", "Kennametal", "Sandvik Coromant", "Walter"},
         .holders = {"{T} ER32 AXIAL"},
         .coolants = {"FLOOD", "HIGH PRESSURE 70 BAR"},
         .purposes = {"DRILL", "DRILL THRU"},
         .cut = {.life = 300, .depth = 3.0, .standOut = 6.0, .vc = 80, .feedPerRev = 0.02},
         .maxPerList = 2},
        {.order = 2,
         .type = "DRILL",
         .descriptions = {"Ø%s U-DRILL 3xD"},
         .sizes = {{"18", 18}, {"20", 20}, {"25", 25}, {"30", 30}},
         .materials = {"CARBIDE INS"},
         .inserts = {"SPMG 07T308", "880-0603W08H-P-GR"},
         .brands = insertBrands,
         .holders = {"{T} Ø32 BORING BAR HOLDER"},
         .coolants = {"HIGH PRESSURE 70 BAR"},
         .purposes = {"DRILL CORE HOLE"},
         .cut = {.life = 250, .depth = 2.5, .standOut = 2.0, .vc = 180, .feedPerRev = 0.005},
         .maxPerList = 1},
        {.order = 3,
         .type = "BORING BAR",
         .descriptions = {"ID BORING BAR Ø16 CCMT 09"},
         .sizes = {{"16", 16}},
         .materials = {"CARBIDE INS"},
         .inserts = {"CCMT 09T304-PF 4325"},
         .brands = latheBrands,
         .holders = {"A16R-SCLCR09"},
         .coolants = {"FLOOD", "HIGH PRESSURE 70 BAR"},
         .purposes = {"ROUGH BORE", "FINISH BORE"},
         .cut = {.life = 200, .depth = 2.0, .standOut = 4.0, .vc = 180, .feedPerRev = 0.1},
         .radius = "0.4",
         .comp = Comp::Fixed,
         .compText = "2",
         .maxPerList = 1},
        {.order = 3,
         .type = "BORING BAR",
         .descriptions = {"ID BORING BAR Ø20 DCMT 11"},
         .sizes = {{"20", 20}},
         .materials = {"CARBIDE INS"},
         .inserts = {"DCMT 11T304-PF 1125"},
         .brands = latheBrands,
         .holders = {"A20S-SDUCR11"},
         .coolants = {"FLOOD", "HIGH PRESSURE 70 BAR"},
         .purposes = {"ROUGH BORE", "FINISH BORE"},
         .cut = {.life = 200, .depth = 2.0, .standOut = 4.0, .vc = 180, .feedPerRev = 0.1},
         .radius = "0.4",
         .comp = Comp::Fixed,
         .compText = "2",
         .maxPerList = 1},
        {.order = 3,
         .type = "BORING BAR",
         .descriptions = {"ID BORING BAR Ø%s CARBIDE"},
         .sizes = {{"6", 6}, {"8", 8}},
         .materials = {"CARBIDE"},
         .brands = {"Simturn", "Horn", "Iscar"},
         .holders = {"{T} BORING BAR SLEEVE Ø{S}"},
         .coolants = {"FLOOD"},
         .purposes = {"FINISH BORE", "BORE SMALL ID"},
         .cut = {.life = 200, .depth = 3.0, .standOut = 5.0, .vc = 120, .feedPerRev = 0.05},
         .radius = "0.2",
         .comp = Comp::Fixed,
         .compText = "2",
         .maxPerList = 1},
        {.order = 4,
         .type = "GROOVING",
         .descriptions = {"OD GROOVE 3.0 WIDE"},
         .sizes = {{"3.0", 3}},
         .materials = {"CARBIDE INS"},
         .inserts = {"N123G2-0300-0004-GF"},
         .brands = latheBrands,
         .holders = {"RF123G20-2525B"},
         .coolants = {"FLOOD"},
         .purposes = {"GROOVE OD", "O-RING GROOVE"},
         .cut = {.life = 300, .depth = 2.0, .standOut = 5.0, .vc = 140, .feedPerRev = 0.05},
         .radius = "0.2",
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
        {.order = 4,
         .type = "GROOVING",
         .descriptions = {"ID GROOVE 2.0 WIDE"},
         .sizes = {{"2.0", 2}},
         .materials = {"CARBIDE INS"},
         .inserts = {"GIP 2.00E-0.20"},
         .brands = {"Iscar"},
         .holders = {"GHIR 20-2"},
         .coolants = {"FLOOD"},
         .purposes = {"GROOVE ID", "RELIEF GROOVE"},
         .cut = {.life = 300, .depth = 2.0, .standOut = 5.0, .vc = 140, .feedPerRev = 0.05},
         .radius = "0.2",
         .comp = Comp::Fixed,
         .compText = "2",
         .maxPerList = 1},
        {.order = 5,
         .type = "THREADING",
         .descriptions = {"OD THREAD 16ER 1.5 ISO", "OD THREAD 16ER 2.0 ISO"},
         .sizes = {{"16", 16}},
         .materials = {"CARBIDE INS"},
         .brands = latheBrands,
         .holders = {"SER 2525M16"},
         .coolants = {"FLOOD"},
         .purposes = {"THREAD OD"},
         .cut = {.life = 400, .depth = 1.0, .standOut = 1.2, .vc = 120, .feedPerRev = 0},
         .comp = Comp::Fixed,
         .compText = "8",
         .maxPerList = 1},
        {.order = 5,
         .type = "THREADING",
         .descriptions = {"ID THREAD 11IR 1.5 ISO"},
         .sizes = {{"11", 11}},
         .materials = {"CARBIDE INS"},
         .inserts = {"11IR 1.5 ISO"},
         .brands = latheBrands,
         .holders = {"SIR 0016M11"},
         .coolants = {"FLOOD"},
         .purposes = {"THREAD ID"},
         .cut = {.life = 400, .depth = 1.0, .standOut = 4.0, .vc = 120, .feedPerRev = 0},
         .comp = Comp::Fixed,
         .compText = "6",
         .maxPerList = 1},
        {.order = 6,
         .type = "PARTING",
         .descriptions = {"PART OFF %s BLADE"},
         .sizes = {{"3.0", 3}, {"2.0", 2}},
         .materials = {"CARBIDE INS"},
         .inserts = {"N151.2-300-5E"},
         .brands = latheBrands,
         .holders = {"QS-LF123F20-2525BHP"},
         .coolants = {"FLOOD", "HIGH PRESSURE 70 BAR"},
         .purposes = {"PART OFF"},
         .cut = {.life = 300, .depth = 0, .standOut = 1.2, .vc = 110, .feedPerRev = 0.06},
         .comp = Comp::Fixed,
         .compText = "3",
         .maxPerList = 1},
    };
    return f;
}

const Families& liveToolFamilies()
{
    static const Families f{
        {.order = 7,
         .type = "END MILL",
         .descriptions = {"Ø%s 3FL END MILL (LIVE)"},
         .sizes = {{"6", 6}, {"8", 8}, {"10", 10}},
         .materials = {"CARBIDE"},
         .brands = solidBrands,
         .holders = {"{T} LIVE ER20 AXIAL", "{T} LIVE ER20 RADIAL"},
         .coolants = {"FLOOD"},
         .purposes = {"MILL FLATS", "MILL SLOT", "MILL HEX"},
         .cut = {.life = 180, .depth = 1.0, .standOut = 3.0, .vc = 120, .feedPerRev = 0.02},
         .comp = Comp::DNumber},
        {.order = 7,
         .type = "DRILL",
         .descriptions = {"Ø%s DRILL (LIVE)"},
         .sizes = {{"5.0", 5}, {"6.8", 6.8}, {"8.5", 8.5}},
         .materials = {"CARBIDE"},
         .brands = {"Guhring", "OSG"},
         .holders = {"{T} LIVE ER20 RADIAL"},
         .coolants = {"FLOOD"},
         .purposes = {"CROSS DRILL"},
         .cut = {.life = 300, .depth = 3.0, .standOut = 6.0, .vc = 80, .feedPerRev = 0.02}},
        {.order = 8,
         .type = "TAP",
         .descriptions = {"%s TAP (LIVE)"},
         .sizes = {{"M6x1.0", 6, 1.0}, {"M8x1.25", 8, 1.25}},
         .materials = {"HSS-E"},
         .brands = tapBrands,
         .holders = {"{T} LIVE TAP HOLDER RADIAL"},
         .coolants = {"FLOOD"},
         .purposes = {"CROSS TAP"},
         .cut = {.life = 350, .depth = 1.8, .standOut = 5.0, .vc = 10, .feedPerRev = 0}},
    };
    return f;
}

// One concrete tool with its texts; levels 0..2 hold the speeds and feeds for soft, steel and
// hard part materials.
struct Variant
{
    int order = 0;
    int family = 0; // index into the machine's families, for the purposes and the per-list limit
    bool inch = false;
    double dia = 0;
    double depth = 0;
    double standOut = 0;
    double life = 0;
    Comp comp = Comp::None;
    std::string descript, material, radius, holder, size, type, coolant, insert, brand, picture,
        crib, compText, memo;
    std::string speed[3], feed[3];
};

struct Catalogue
{
    std::vector<const Family*> families;
    std::vector<Variant> variants;
};

std::string numberText(double v, int decimals)
{
    std::string s = format("%.*f", decimals, v);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// A plain file name for a tool's picture, made from its description: "Ø10 SPOT DRILL 90°" gives
// "D10_SPOT_DRILL_90.jpg".
std::string pictureName(std::string text)
{
    replaceAll(text, "Ø", "D");
    replaceAll(text, "°", "");
    std::string out;
    for (char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (plain)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out + ".jpg";
}

void addFamilies(Catalogue& cat, const Families& families, const char* taper, bool inch, bool lathe,
                 double maxDia, int maxRpm, Random& rng, int& cribNumber)
{
    for (const Family& fam : families) {
        const int familyIndex = int(cat.families.size());
        cat.families.push_back(&fam);
        for (const Size& size : fam.sizes) {
            const double diaMm = inch ? size.dia * 25.4 : size.dia;
            if (diaMm > maxDia) continue;
            Variant v;
            v.order = fam.order;
            v.family = familyIndex;
            v.inch = inch;
            v.dia = size.dia;
            v.descript = format(rng.pick(fam.descriptions), size.name);
            // The material a description names ("HSS-CO JOBBER DRILL") wins over a random one.
            v.material = rng.pick(fam.materials);
            for (const char* m : fam.materials)
                if (v.descript.find(m) != std::string::npos) {
                    v.material = m;
                    break;
                }
            v.type = fam.type;
            v.size = size.name[0] ? size.name : "";
            if (!fam.inserts.empty())
                v.insert = rng.pick(fam.inserts);
            else if (const size_t at = v.descript.find("THREAD 16ER"); at != std::string::npos)
                v.insert = v.descript.substr(at + 7); // "OD THREAD 16ER 1.5 ISO": its insert
            v.brand = rng.pick(fam.brands);
            v.holder = rng.pick(fam.holders);
            replaceAll(v.holder, "{T}", taper);
            replaceAll(v.holder, "{S}", size.name);
            v.coolant = v.descript.find("COOLANT-FED") != std::string::npos
                            ? std::string("THRU SPINDLE")
                            : std::string(rng.pick(fam.coolants));
            if (!fam.radius)
                v.radius = fam.inserts.empty() && !lathe ? "0" : "";
            else if (std::string(fam.radius) == "ball")
                v.radius = numberText(size.dia / 2, inch ? 4 : 2);
            else
                v.radius = fam.radius;
            v.comp = fam.comp;
            if (fam.comp == Comp::Fixed) v.compText = fam.compText;
            v.depth = fam.cut.depth * size.dia;
            v.standOut = (inch ? 0.75 : 20.0) + fam.cut.standOut * size.dia;
            v.life = fam.cut.life;
            if (rng.chance(25)) v.picture = pictureName(v.descript);
            if (rng.chance(60)) v.crib = format("CR-%04d", ++cribNumber);
            if (rng.chance(10)) v.memo = rng.pick(toolNotes);
            for (int level = 0; level < 3; ++level) {
                if (fam.cut.vc <= 0) continue;
                const double vc = fam.cut.vc * speedFactor[level];
                if (lathe && fam.order <= 6 && fam.type != std::string("DRILL") &&
                    fam.type != std::string("SPOT DRILL")) {
                    v.speed[level] = format("G96 S%d", int(std::lround(vc / 5) * 5));
                    if (fam.cut.feedPerRev > 0) // a thread is cut at its pitch
                        v.feed[level] = format("F%.2f", fam.cut.feedPerRev);
                    continue;
                }
                const double rpm = std::min(
                    double(maxRpm), vc * 1000.0 / (std::numbers::pi * std::max(diaMm, 1.0)));
                const int rounded = std::max(50, int(std::lround(rpm / 10) * 10));
                v.speed[level] = format("S%d", rounded);
                const double perRev =
                    fam.cut.feedPerRev > 0 ? fam.cut.feedPerRev * size.dia : size.pitch;
                const double feed = rounded * perRev;
                v.feed[level] =
                    inch ? format("F%.1f", feed) : format("F%d", int(std::lround(feed)));
            }
            cat.variants.push_back(std::move(v));
        }
    }
}

Catalogue catalogueFor(const Machine& m, quint32 seed, int machineIndex)
{
    Random rng(quint64(seed) * 1000003ull + quint64(machineIndex) + 17);
    int crib = 100 * (machineIndex + 1);
    Catalogue cat;
    const double maxDia = m.kind == MachineKind::Drill ? 40.0 : 1000.0;
    if (m.kind == MachineKind::Mill || m.kind == MachineKind::Drill)
        addFamilies(cat, m.inch ? inchMillFamilies() : metricMillFamilies(), m.taper, m.inch, false,
                    maxDia, m.maxRpm, rng, crib);
    if (isLathe(m))
        addFamilies(cat, latheFamilies(), m.taper, false, true, maxDia, m.maxRpm, rng, crib);
    if (m.kind == MachineKind::MillTurn)
        addFamilies(cat, liveToolFamilies(), m.taper, false, false, maxDia, 6000, rng, crib);
    return cat;
}

// ---------------------------------------------------------------------------------------------
// Writing through the SQLite API.

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql, const QString& file) : m_db(db), m_file(file)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text must stay alive until step(); an empty text is written as an empty field.
    void text(int i, const std::string& s)
    {
        if (s.empty())
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    // For texts of static storage or of the tool catalogues, which outlive the statement.
    void text(int i, const char* s)
    {
        if (!s || !*s)
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_text(m_stmt, i, s, -1, SQLITE_STATIC);
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void real(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void null(int i) { sqlite3_bind_null(m_stmt, i); }
    void step()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE) fail();
        sqlite3_reset(m_stmt);
    }

private:
    [[noreturn]] void fail()
    {
        throw DataError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file),
                                                     QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

    sqlite3* m_db;
    QString m_file;
    sqlite3_stmt* m_stmt = nullptr;
};

QString insertSql(const schema::TableDef& table, int first, int last)
{
    QStringList names;
    QStringList marks;
    for (int i = first; i <= last; ++i) {
        names.append(quoted(table.fields[i].name));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table.name), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

// Bind positions follow the field positions of the tables (P_ID and S_COUNTER are left out).
int at(const schema::TableDef& table, const char* field)
{
    const int i = table.fieldIndex(QLatin1String(field));
    Q_ASSERT(i > 0);
    return i;
}

std::string lifeText(double life)
{
    double v = std::round(life * 2) / 2;
    if (v < 0.5) v = 0.5;
    if (v >= 20) v = std::round(v);
    return numberText(v, 1);
}

std::string partNumber(Random& rng, const Customer& c)
{
    switch (c.partStyle) {
    case 0:
        return format("%s%04d-%03d", c.prefix, rng.range(1000, 9999), rng.range(100, 499));
    case 1:
        return format("%04d-%04d", rng.range(1000, 9999), rng.range(1, 999));
    case 2:
        return format("%02d-%04d-%02d", rng.range(10, 99), rng.range(1000, 9999), rng.range(1, 12));
    case 3:
        return format("%s-%05d", c.prefix, rng.range(10000, 99999));
    case 4:
        return format("%s%05d", c.prefix, rng.range(10000, 99999));
    default:
        return format("%03d-%04d-%c", rng.range(100, 999), rng.range(1000, 9999),
                      'A' + rng.range(0, 5));
    }
}

std::string operationText(int style, int op)
{
    switch (style) {
    case 0:
        return format("%d", (op + 1) * 10);
    case 1:
        return format("OP%d", (op + 1) * 10);
    case 2:
        return format("%d", op + 1);
    default:
        return format("OP%d", op + 1);
    }
}

std::string setupData(Random& rng, const Machine& m, int level)
{
    if (!rng.chance(70)) return {};
    std::vector<std::string> lines;
    if (isLathe(m)) {
        lines.push_back("Z0 = FRONT FACE OF PART");
        lines.push_back(
            format("STOCK Ø%d BAR, %d LONG", rng.range(2, 16) * 5, rng.range(4, 40) * 5));
        lines.push_back(format("CHUCK PRESSURE %d BAR", rng.range(8, 30)));
        if (rng.chance(40)) lines.push_back("TAILSTOCK: YES");
    } else {
        static const char* const origins[] = {
            "G54 X0 Y0 = CENTER OF BORE", "G54 X0 Y0 = LOWER LEFT CORNER",
            "G54 X0 Y0 = CENTER OF STOCK", "G54 X0 Y0 = CENTER OF DOWEL PIN"};
        lines.push_back(rng.pick(origins));
        lines.push_back(rng.chance(50) ? "Z0 = TOP OF PART" : "Z0 = TOP OF VISE JAW");
        if (m.inch)
            lines.push_back(format("STOCK %.2f X %.2f X %.2f", rng.range(8, 48) * 0.25,
                                   rng.range(8, 32) * 0.25, rng.range(2, 16) * 0.25));
        else
            lines.push_back(format("STOCK %d X %d X %d", rng.range(4, 60) * 5, rng.range(4, 40) * 5,
                                   rng.range(2, 20) * 5));
        if (rng.chance(50)) lines.push_back(format("JAW PRESSURE %d BAR", rng.range(20, 60)));
    }
    if (level == 2 && rng.chance(60)) lines.push_back("USE NEW INSERTS FOR EVERY BATCH");
    if (rng.chance(40)) lines.push_back("CHECK FIRST PART ON CMM");
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += "\r\n";
        out += line;
    }
    return out;
}

// How many tools each list gets when the total is given: 5 to 30 by weight, scaled so that the
// counts add up exactly.
std::vector<int> spreadTools(Random& rng, int lists, qint64 tools)
{
    std::vector<int> weights(static_cast<size_t>(lists));
    qint64 total = 0;
    for (int& w : weights) {
        w = rng.range(5, 30);
        total += w;
    }
    std::vector<int> counts(static_cast<size_t>(lists));
    qint64 cumulative = 0;
    qint64 given = 0;
    for (int i = 0; i < lists; ++i) {
        cumulative += weights[size_t(i)];
        const qint64 upTo =
            qint64((static_cast<__int128>(cumulative) * tools) / static_cast<__int128>(total));
        counts[size_t(i)] = int(upTo - given);
        given = upTo;
    }
    return counts;
}

class ShopWriter
{
public:
    ShopWriter(DbConnection& db, const DemoOptions& options,
               const std::function<void(int)>& progress)
        : m_db(db), m_options(options), m_progress(progress), m_rng(options.seed)
    {
        for (int i = 0; i < machineCount; ++i)
            m_catalogues.push_back(catalogueFor(machines[i], options.seed, i));
        for (int i = 0; i <= 1000; ++i)
            m_numbers.push_back(format("%d", i));
    }

    void run()
    {
        const schema::TableDef& programs = schema::programsTable();
        const schema::TableDef& tool8 = schema::tool8Table();
        Statement insertProgram(
            m_db.handle(), insertSql(programs, 1, int(programs.fields.size()) - 1), m_db.path());
        Statement insertTool(m_db.handle(), insertSql(tool8, 1, int(tool8.fields.size()) - 1),
                             m_db.path());
        std::vector<int> counts;
        if (m_options.tools >= 0) counts = spreadTools(m_rng, m_options.lists, m_options.tools);

        int lastPercent = -1;
        int list = 0;
        while (list < m_options.lists) {
            const Customer& customer = m_rng.pick(customers);
            const int first = m_rng.below(machineCount);
            const Machine& firstMachine = machines[first];
            const std::string pn = partNumber(m_rng, customer);
            const std::string partName =
                isLathe(firstMachine)
                    ? (m_rng.chance(50)
                           ? format("%s %s", m_rng.pick(partQualifiers), m_rng.pick(turnedNouns))
                           : std::string(m_rng.pick(turnedNouns)))
                    : (m_rng.chance(50)
                           ? format("%s, %s", m_rng.pick(partNouns), m_rng.pick(partQualifiers))
                           : format("%s %s", m_rng.pick(partQualifiers), m_rng.pick(partNouns)));
            const PartMaterial& material = m_rng.pick(partMaterials);
            const std::string partRev = customer.partStyle % 2 == 0
                                            ? format("%c", 'A' + m_rng.range(0, 5))
                                            : format("%02d", m_rng.range(1, 6));
            const bool assembly = m_rng.chance(35);
            const std::string assyNumber =
                assembly ? format("ASY-%05d", m_rng.range(10000, 99999)) : std::string();
            const std::string assyRev =
                assembly ? format("%c", 'A' + m_rng.range(0, 3)) : std::string();
            const QDate date = QDate(2016, 1, 1).addDays(m_rng.range(0, 3833));
            const std::string dateText =
                format("%04d-%02d-%02d", date.year(), date.month(), date.day());
            const char* parts = m_rng.pick(numParts);
            const std::string sketch =
                m_rng.chance(30)
                    ? (m_rng.chance(50) ? format("SK-%s", pn.c_str())
                                        : format("DWG %s SH%d", pn.c_str(), m_rng.range(1, 4)))
                    : std::string();
            const int ops = std::min(m_options.lists - list, m_rng.range(1, 3));
            for (int op = 0; op < ops; ++op, ++list) {
                const int machineIndex =
                    op == 0 ? first : (m_rng.chance(70) ? first : int(m_rng.below(machineCount)));
                const Machine& m = machines[machineIndex];
                // Lathe jobs carry fewer tools than mill jobs.
                const int toolCount = !counts.empty() ? counts[size_t(list)]
                                      : isLathe(m)    ? m_rng.range(5, 15)
                                                      : m_rng.range(5, 30);
                writeList(insertProgram, insertTool, m, machineIndex, customer, pn, partName,
                          material, partRev, assyNumber, assyRev, dateText, parts, sketch, op,
                          toolCount);
                const int percent = int((qint64(list + 1) * 100) / m_options.lists);
                if (percent != lastPercent && m_progress) {
                    lastPercent = percent;
                    m_progress(percent);
                }
            }
        }
    }

private:
    void writeList(Statement& insertProgram, Statement& insertTool, const Machine& m,
                   int machineIndex, const Customer& customer, const std::string& pn,
                   const std::string& partName, const PartMaterial& material,
                   const std::string& partRev, const std::string& assyNumber,
                   const std::string& assyRev, const std::string& dateText, const char* parts,
                   const std::string& sketch, int op, int toolCount)
    {
        const schema::TableDef& p = schema::programsTable();
        const std::string operation = operationText(customer.opStyle, op);
        std::string fileName;
        switch (m.fileStyle) {
        case 0:
            fileName = format("O%04d.nc", m_rng.range(1000, 9999));
            break;
        case 1:
            fileName = format("%s-%s.MIN", pn.c_str(), operation.c_str());
            break;
        case 2:
            fileName = format("%s_%s.h", pn.c_str(), operation.c_str());
            break;
        default:
            fileName = format("%s-%s.eia", pn.c_str(), operation.c_str());
            break;
        }
        const int cycleSeconds = isLathe(m) ? m_rng.range(45, 480) : m_rng.range(120, 2700);
        const std::string cycle = format("%d:%02d", cycleSeconds / 60, cycleSeconds % 60);
        const int partsCount = std::atoi(parts);
        const std::string machineTime =
            format("%.1f h", 0.5 + double(cycleSeconds) * partsCount / 3600.0);
        const std::string version = format("V%d", m_rng.range(1, 3));
        const std::string opRevision = format("%d", m_rng.range(0, 3));
        const char* fixture = isLathe(m) ? m_rng.pick(latheFixtures) : m_rng.pick(millFixtures);
        std::string fixtureText = fixture;
        if (fixtureText == "SOFT JAWS" || m_rng.chance(15))
            fixtureText = format("FIX-%s-%s", pn.c_str(), operation.c_str());
        std::string pictures;
        if (m_rng.chance(40)) {
            pictures = format("%s_%s.jpg", pn.c_str(), operation.c_str());
            if (m_rng.chance(40))
                pictures += format("\r\n%s_%s_SETUP.jpg", pn.c_str(), operation.c_str());
        }
        const std::string setData = setupData(m_rng, m, material.level);
        const char* opDescription =
            isLathe(m) ? (op == 0 ? m_rng.pick(latheFirstOps) : m_rng.pick(latheLaterOps))
                       : (op == 0 ? m_rng.pick(millFirstOps) : m_rng.pick(millLaterOps));

        insertProgram.text(at(p, "P_PART_NUMBER"), pn);
        insertProgram.text(at(p, "P_OPERATION"), operation);
        insertProgram.text(at(p, "P_CUSTOMER"), customer.name);
        insertProgram.text(at(p, "P_PART_NAME"), partName);
        insertProgram.text(at(p, "P_FILE_NAME"), fileName);
        insertProgram.text(at(p, "P_DATE"), dateText);
        insertProgram.text(at(p, "P_MACHINE"), m.model);
        insertProgram.text(at(p, "P_OP_DESCRIPTION"), opDescription);
        insertProgram.text(at(p, "P_VERSION"), version);
        insertProgram.text(at(p, "P_ASSY_NUMBER"), assyNumber);
        insertProgram.text(at(p, "P_PART_REV"), partRev);
        insertProgram.text(at(p, "P_ASSY_REV"), assyRev);
        insertProgram.text(at(p, "P_CYCLE"), cycle);
        insertProgram.text(at(p, "P_MATERIAL"), material.name);
        insertProgram.text(at(p, "P_SKETCH"), sketch);
        insertProgram.text(at(p, "P_OP_REVISION"), opRevision);
        insertProgram.text(at(p, "P_DIRECTORY"), m.directory);
        insertProgram.text(at(p, "P_MACHINE_NAME"), m.shopName);
        insertProgram.text(at(p, "P_MACHINE_TIME"), machineTime);
        insertProgram.text(at(p, "P_PICTURE"), pictures);
        insertProgram.integer(at(p, "P_NUM_PARTS"), partsCount);
        insertProgram.text(at(p, "P_FIXTURE"), fixtureText);
        insertProgram.text(at(p, "P_SET_DATA"), setData);
        insertProgram.step();
        const qint64 programId = sqlite3_last_insert_rowid(m_db.handle());

        writeTools(insertTool, programId, m_catalogues[size_t(machineIndex)], material, partsCount,
                   toolCount);
    }

    void writeTools(Statement& insertTool, qint64 programId, const Catalogue& cat,
                    const PartMaterial& material, int partsCount, int toolCount)
    {
        // Pick the tools: no tool twice while the catalogue allows, and no more face mills,
        // probes and the like than a list would carry; then put them in a machinist's order.
        m_picked.clear();
        m_perFamily.assign(cat.families.size(), 0);
        for (int i = 0; i < toolCount; ++i) {
            int chosen = int(m_rng.below(quint32(cat.variants.size())));
            for (int attempt = 0; attempt < 8; ++attempt) {
                const Variant& v = cat.variants[size_t(chosen)];
                const bool full =
                    m_perFamily[size_t(v.family)] >= cat.families[size_t(v.family)]->maxPerList;
                const bool twice =
                    std::find(m_picked.begin(), m_picked.end(), chosen) != m_picked.end();
                if (!full && !twice) break;
                chosen = int(m_rng.below(quint32(cat.variants.size())));
            }
            ++m_perFamily[size_t(cat.variants[size_t(chosen)].family)];
            m_picked.push_back(chosen);
        }
        std::sort(m_picked.begin(), m_picked.end(), [&](int a, int b) {
            const int oa = cat.variants[size_t(a)].order;
            const int ob = cat.variants[size_t(b)].order;
            return oa != ob ? oa < ob : a < b;
        });

        const schema::TableDef& t = schema::tool8Table();
        static const int cS_ID = at(t, "S_ID"), cT_NUMBER = at(t, "T_NUMBER"),
                         cT_DESCRIPT = at(t, "T_DESCRIPT"), cT_MATERIAL = at(t, "T_MATERIAL"),
                         cT_RADIUS = at(t, "T_RADIUS"), cT_DEPTH = at(t, "T_DEPTH"),
                         cT_STAND_OU = at(t, "T_STAND_OU"), cT_Z_OFFSET = at(t, "T_Z_OFFSET"),
                         cT_COMP = at(t, "T_COMP"), cS_NUMBER = at(t, "S_NUMBER"),
                         cS2_DESCRIP = at(t, "S2_DESCRIP"), cT_HOLDER = at(t, "T_HOLDER"),
                         cT_MEMO = at(t, "T_MEMO"), cT_LIFE = at(t, "T_LIFE"),
                         cT_SIZE = at(t, "T_SIZE"), cT_TYPE = at(t, "T_TYPE"),
                         cT_COOLANT = at(t, "T_COOLANT"), cT_FEED = at(t, "T_FEED"),
                         cT_SPEED = at(t, "T_SPEED"), cT_INSERT = at(t, "T_INSERT"),
                         cT_BRAND = at(t, "T_BRAND"), cT_PICTURE = at(t, "T_PICTURE"),
                         cT_ID = at(t, "T_ID"), cT_NUM_REQ = at(t, "T_NUM_REQ");
        const bool calculated = m_rng.chance(60);
        const int level = material.level;
        for (int i = 0; i < int(m_picked.size()); ++i) {
            const Variant& v = cat.variants[size_t(m_picked[size_t(i)])];
            const int number = i + 1;
            std::string numberText =
                number < int(m_numbers.size()) ? m_numbers[size_t(number)] : format("%d", number);
            char depth[32], standOut[32], zOffset[32], comp[16];
            const double scale = m_rng.between(0.7, 1.3);
            if (v.inch) {
                std::snprintf(depth, sizeof depth, "%.3f", v.depth * scale);
                std::snprintf(standOut, sizeof standOut, "%.2f",
                              std::round(v.standOut * scale * 4) / 4);
                std::snprintf(zOffset, sizeof zOffset, "%.4f",
                              2.5 + v.standOut * scale + m_rng.between(0, 1.5));
            } else {
                std::snprintf(depth, sizeof depth, "%.1f", v.depth * scale);
                std::snprintf(standOut, sizeof standOut, "%d",
                              int(std::lround(v.standOut * scale)));
                std::snprintf(zOffset, sizeof zOffset, "%.3f",
                              70.0 + v.standOut * scale + m_rng.between(0, 40));
            }
            if (v.comp == Comp::DNumber) std::snprintf(comp, sizeof comp, "D%d", number);
            insertTool.integer(cS_ID, programId);
            insertTool.text(cT_NUMBER, numberText);
            insertTool.text(cT_DESCRIPT, v.descript);
            insertTool.text(cT_MATERIAL, v.material);
            insertTool.text(cT_RADIUS, v.radius);
            const std::string depthText = v.depth > 0 ? std::string(depth) : std::string();
            insertTool.text(cT_DEPTH, depthText);
            const std::string standOutText(standOut);
            insertTool.text(cT_STAND_OU, standOutText);
            const std::string zOffsetText = m_rng.chance(75) ? std::string(zOffset) : std::string();
            insertTool.text(cT_Z_OFFSET, zOffsetText);
            const std::string compText = v.comp == Comp::DNumber ? std::string(comp) : v.compText;
            insertTool.text(cT_COMP, compText);
            insertTool.real(cS_NUMBER, number);
            const Family& fam = *cat.families[size_t(v.family)];
            if (m_rng.chance(70))
                insertTool.text(cS2_DESCRIP,
                                fam.purposes[m_rng.below(quint32(fam.purposes.size()))]);
            else
                insertTool.null(cS2_DESCRIP);
            insertTool.text(cT_HOLDER, v.holder);
            if (!v.memo.empty() || m_rng.chance(8))
                insertTool.text(cT_MEMO, v.memo.empty() ? m_rng.pick(toolNotes) : v.memo.c_str());
            else
                insertTool.null(cT_MEMO);
            std::string life;
            double lifeValue = 0;
            if (v.life > 0 && m_rng.chance(80)) {
                life = lifeText(v.life * lifeFactor[level] * m_rng.between(0.7, 1.3));
                lifeValue = std::atof(life.c_str());
            }
            insertTool.text(cT_LIFE, life);
            insertTool.text(cT_SIZE, v.size);
            insertTool.text(cT_TYPE, v.type);
            insertTool.text(cT_COOLANT, v.coolant);
            insertTool.text(cT_FEED, v.feed[level]);
            insertTool.text(cT_SPEED, v.speed[level]);
            insertTool.text(cT_INSERT, v.insert);
            insertTool.text(cT_BRAND, v.brand);
            insertTool.text(cT_PICTURE, v.picture);
            insertTool.text(cT_ID, v.crib);
            if (calculated && lifeValue > 0)
                insertTool.integer(cT_NUM_REQ, qint64(double(partsCount) / lifeValue));
            else
                insertTool.null(cT_NUM_REQ);
            insertTool.step();
        }
    }

    DbConnection& m_db;
    const DemoOptions& m_options;
    const std::function<void(int)>& m_progress;
    Random m_rng;
    std::vector<Catalogue> m_catalogues;
    std::vector<std::string> m_numbers;
    std::vector<int> m_picked;
    std::vector<int> m_perFamily;
};

void writeLibrary(DbConnection& db, quint32 seed)
{
    // The shop's catalogue: the tools of a metric and an inch CAT40 mill and of a mill-turn
    // lathe, about 150 of them, in the order of their kinds.
    Random rng(quint64(seed) * 7919ull + 3);
    int crib = 0;
    Catalogue cat;
    addFamilies(cat, metricMillFamilies(), "CAT40", false, false, 1000, 12000, rng, crib);
    addFamilies(cat, inchMillFamilies(), "CAT40", true, false, 1000, 12000, rng, crib);
    addFamilies(cat, latheFamilies(), "VDI40", false, true, 1000, 4000, rng, crib);
    addFamilies(cat, liveToolFamilies(), "VDI40", false, false, 1000, 6000, rng, crib);
    std::vector<int> chosen(cat.variants.size());
    for (size_t i = 0; i < chosen.size(); ++i)
        chosen[i] = int(i);
    for (size_t i = chosen.size(); i > 1; --i)
        std::swap(chosen[i - 1], chosen[rng.below(quint32(i))]);
    chosen.resize(std::min<size_t>(chosen.size(), 150));
    std::sort(chosen.begin(), chosen.end());

    const schema::TableDef& tools = schema::libraryDatabase().tables.first();
    Statement insert(db.handle(), insertSql(tools, 1, int(tools.fields.size()) - 1), db.path());
    for (int index : chosen) {
        const Variant& v = cat.variants[size_t(index)];
        const std::string depth = v.depth > 0 ? numberText(v.depth, v.inch ? 3 : 1) : std::string();
        const std::string standOut = numberText(v.standOut, v.inch ? 2 : 0);
        const std::string life = v.life > 0 ? lifeText(v.life) : std::string();
        const std::string purpose = cat.families[size_t(v.family)]->purposes.front();
        insert.null(at(tools, "t_number"));
        insert.text(at(tools, "t_descript"), v.descript);
        insert.text(at(tools, "t_material"), v.material);
        insert.text(at(tools, "t_radius"), v.radius);
        insert.text(at(tools, "t_depth"), depth);
        insert.text(at(tools, "t_stand_ou"), standOut);
        insert.null(at(tools, "t_z_offset"));
        insert.text(at(tools, "t_comp"), v.compText);
        insert.text(at(tools, "s2_descrip"), purpose);
        insert.text(at(tools, "t_holder"), v.holder);
        insert.text(at(tools, "t_memo"), v.memo);
        insert.text(at(tools, "t_life"), life);
        insert.text(at(tools, "t_size"), v.size);
        insert.text(at(tools, "t_type"), v.type);
        insert.text(at(tools, "t_coolant"), v.coolant);
        insert.text(at(tools, "t_feed"), v.feed[1]);
        insert.text(at(tools, "t_speed"), v.speed[1]);
        insert.text(at(tools, "t_insert"), v.insert);
        insert.text(at(tools, "t_brand"), v.brand);
        insert.text(at(tools, "t_picture"), v.picture);
        insert.step();
    }
}

// Runs `work` in one transaction with the fill settings of a bulk load; rolls back on failure.
void inTransaction(DbConnection& db, const std::function<void()>& work)
{
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    db.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    db.exec(QStringLiteral("BEGIN"));
    try {
        work();
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

const QList<PickListEntry>& samplePickLists()
{
    static const QList<PickListEntry> entries = [] {
        QList<PickListEntry> out;
        auto add = [&out](const char* field, const QString& item) {
            out.append({QLatin1String(field), item});
        };
        for (const Customer& c : customers)
            add("P_CUSTOMER", QString::fromUtf8(c.name));
        for (const Machine& m : machines)
            add("P_MACHINE", QString::fromUtf8(m.model));
        for (const char* v : {"V1", "V2", "V3"})
            add("P_VERSION", QLatin1String(v));
        for (const PartMaterial& m : partMaterials)
            add("P_MATERIAL", QString::fromUtf8(m.name));
        for (const Machine& m : machines)
            add("P_DIRECTORY", QString::fromUtf8(m.directory));
        for (const Machine& m : machines)
            add("P_MACHINE_NAME", QString::fromUtf8(m.shopName));
        for (const char* v : {"CARBIDE", "CARBIDE INS", "HSS", "HSS-CO", "HSS-E", "HSS-E PM",
                              "CERMET", "CBN", "PCD"})
            add("T_MATERIAL", QLatin1String(v));
        for (const char* v :
             {"CAT40 ER32 COLLET", "CAT40 SHRINK FIT Ø10", "CAT40 HYDRAULIC Ø12",
              "CAT40 END MILL HOLDER Ø16", "CAT40 SHELL MILL ARBOR Ø22", "CAT40 SYNCHRO TAP HOLDER",
              "CAT40 DRILL CHUCK 1-13", "BT30 ER25 COLLET", "HSK-A63 SHRINK FIT Ø12",
              "VDI40 ER32 AXIAL", "PCLNR 2525M12", "MVJNR 2525M16"})
            add("T_HOLDER", QString::fromUtf8(v));
        for (const char* v :
             {"FACE MILL",    "SHOULDER MILL", "END MILL",  "BALL MILL", "BULL NOSE", "SPOT DRILL",
              "CENTER DRILL", "DRILL",         "REAMER",    "BORING",    "TAP",       "THREAD MILL",
              "CHAMFER MILL", "DEBURR",        "ENGRAVING", "PROBE",     "TURNING",   "BORING BAR",
              "GROOVING",     "THREADING",     "PARTING"})
            add("T_TYPE", QLatin1String(v));
        for (const char* v : coolants)
            add("T_COOLANT", QLatin1String(v));
        for (const char* v :
             {"CNMG 120408-PM 4325", "DNMG 150404-PF 4315", "VNMG 160404-PF 1125",
              "CCMT 09T304-PF 4325", "SEKT 1204AFTN", "APKT 1604PDR", "R390-11T308M-PM",
              "SPMG 07T308", "N123G2-0300-0004-GF", "16ER 1.5 ISO"})
            add("T_INSERT", QLatin1String(v));
        for (const char* v : brands)
            add("T_BRAND", QLatin1String(v));
        return out;
    }();
    return entries;
}

void fillDemo(const QString& dir, const DemoOptions& options,
              const std::function<void(int percent)>& progress)
{
    const QString where = QDir::toNativeSeparators(dir);
    if (options.lists < 0)
        throw DataError(
            QStringLiteral("%1: the number of tool lists cannot be negative").arg(where));
    if (options.tools < -1)
        throw DataError(QStringLiteral("%1: the number of tools cannot be negative").arg(where));
    if (options.tools > 0 && options.lists == 0)
        throw DataError(QStringLiteral("%1: %2 tools cannot be spread over 0 tool lists")
                            .arg(where)
                            .arg(options.tools));
    if (options.tools > qint64(options.lists) * 100000)
        throw DataError(QStringLiteral("%1: at most 100000 tools per tool list").arg(where));
    if (!QDir().mkpath(dir))
        throw DataError(QStringLiteral("%1: cannot create the folder").arg(where));

    const schema::DatabaseDef* defs[] = {&schema::toolListDatabase(), &schema::settingsDatabase(),
                                         &schema::libraryDatabase()};
    QString paths[3];
    // Files that are there already must be complete databases of their kind (an empty file, or
    // one an earlier run left half-made, is refused) before anything is written.
    for (int i = 0; i < 3; ++i) {
        paths[i] = resolveFileName(dir, defs[i]->fileName);
        if (!QFileInfo::exists(paths[i])) continue;
        const QStringList problems = checkDatabase(paths[i]);
        if (!problems.isEmpty())
            throw DataError(QStringLiteral("%1: %2; the demo shop is written only into complete "
                                           "Corvane databases (see corvane-db check): remove or "
                                           "replace the file, or choose another folder")
                                .arg(QDir::toNativeSeparators(paths[i]), problems.first()));
    }
    for (int i = 0; i < 3; ++i)
        if (!QFileInfo::exists(paths[i])) createDatabaseWithContent(paths[i], *defs[i]);
    {
        DbConnection db(paths[0], DbConnection::Mode::ReadWrite);
        const qint64 lists = db.value(QStringLiteral("SELECT count(*) FROM Programs")).toLongLong();
        const qint64 tools = db.value(QStringLiteral("SELECT count(*) FROM Tool8")).toLongLong();
        if (lists > 0 || tools > 0)
            throw DataError(QStringLiteral("%1 already holds %2 tool lists and %3 tools; the demo "
                                           "shop is written only into a tool-list database "
                                           "without rows (choose an empty folder)")
                                .arg(QDir::toNativeSeparators(paths[0]))
                                .arg(lists)
                                .arg(tools));
        if (!db.handle())
            throw DataError(QStringLiteral("%1: the SQLite driver gives no handle")
                                .arg(QDir::toNativeSeparators(paths[0])));
        if (progress) progress(0);
        ShopWriter writer(db, options, progress);
        inTransaction(db, [&] { writer.run(); });
    }
    {
        // A library that holds tools already is left as it is.
        DbConnection db(paths[2], DbConnection::Mode::ReadWrite);
        if (db.value(QStringLiteral("SELECT count(*) FROM tools")).toLongLong() == 0)
            inTransaction(db, [&] { writeLibrary(db, options.seed); });
    }
    writeDemoPictures(dir);
    if (progress) progress(100);
}

} // namespace corvane::dbtool
