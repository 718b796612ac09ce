/*
 * Turns a keyword and its text arguments into a new vertex effect. The keyword is matched without
 * regard to case; each kind requires an exact argument count, and every argument must be numeric.
 * On any mismatch it returns null instead of an effect.
 */
#include "scene/CPVertexEffect.h"

#include "files/StringUtils.h"
#include "scene/CPFadeEffect.h"
#include "scene/CPFlickEffect.h"
#include "scene/CPFrameAnimEffect.h"
#include "scene/CPMovingTexEffect.h"

namespace {

bool AllNumbers(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!IsNumber(argument)) return false;
    return true;
}

// More cells than any texture grid needs; a garbled count must not make
// the effect allocate without bound.
constexpr long long kMaxCells = 65536;

}  // namespace

CPVertexEffect* CreateVertexEffect(const std::string& keyword, const std::vector<std::string>& arguments)
{
    const std::string kind = ToLowerCopy(keyword);
    // One non-numeric argument rejects the whole line, whatever the keyword.
    if (!AllNumbers(arguments)) return nullptr;
    const std::size_t n = arguments.size();
    if (kind == "anim") {
        if (n != 3) return nullptr;
        const int columns = ParseInt(arguments[0]);
        const int rows = ParseInt(arguments[1]);
        // A grid without cells has no frame to show.
        if (columns < 1 || rows < 1 || static_cast<long long>(columns) * rows > kMaxCells) return nullptr;
        return new CPFrameAnimEffect(columns, rows, ParseFloat(arguments[2]));
    }
    if (kind == "flick") {
        if (n != 3) return nullptr;
        return new CPFlickEffect(ParseFloat(arguments[0]), ParseInt(arguments[1]), ParseInt(arguments[2]));
    }
    if (kind == "movingtex") {
        if (n != 2) return nullptr;
        return new CPMovingTexEffect(ParseFloat(arguments[0]), ParseFloat(arguments[1]));
    }
    if (kind == "fade") {
        if (n != 1) return nullptr;
        return new CPFadeEffect(ParseFloat(arguments[0]));
    }
    return nullptr;
}
