// Packaged transfers: SPC values, measurement series, the parameter list and
// the error-compensation tables. An answer goes out in packages
// [0, data status, number, total, up to 1400 data bytes]; the k-th package
// after the first carries the request's counter + k.
#include "handlers.h"

namespace tavosim::detail {

namespace {
constexpr std::size_t kPackageData = 1400;
constexpr std::size_t kMaxPackages = 170;
constexpr uint8_t kNoData = 1, kBadChannel = 2;

void NoData(Context &c, uint8_t status)
{
    c.reply.payload = {0, status, 1, 1};
}

void Packaged(Context &c, const std::string &data)
{
    if (data.empty())
        return NoData(c, kNoData);
    const std::size_t n = std::min(kMaxPackages, (data.size() + kPackageData - 1) / kPackageData);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<uint8_t> &p = k == 0 ? c.reply.payload : c.reply.more.emplace_back();
        p = {0, 0, static_cast<uint8_t>(k + 1), static_cast<uint8_t>(n)};
        const std::size_t from = k * kPackageData;
        const std::size_t to = std::min(data.size(), from + kPackageData);
        p.insert(p.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                 data.begin() + static_cast<std::ptrdiff_t>(to));
    }
}

void GetSpcValueCmd(Context &c)
{
    std::string all;
    for (const auto &v : c.st().panel.spcValues)
        all += v;
    Packaged(c, all);
}

void GetMeasSerieValueCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return NoData(c, kBadChannel);
    std::vector<uint8_t> bytes;
    for (int64_t v : c.st().axes[a].series)
        PutPos48(bytes, v);
    Packaged(c, std::string(bytes.begin(), bytes.end()));
}

void GetParameterListCmd(Context &c)
{
    Packaged(c, c.model.stored.parameterList);
}

void GetErrorCompTableCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return NoData(c, kBadChannel);
    Packaged(c, c.model.stored.compTables[a]);
}

// One package of an upload; returns the whole list after its last package.
// Packages must come in order 1..N from the same connection; each carries
// its data bytes and one closing zero byte.
std::optional<std::string> Collect(Context &c)
{
    Session &s = c.session;
    const uint8_t k = c.u8(0), n = c.u8(1);
    if (n == 0 || k == 0 || k > n || n > kMaxPackages) {
        s.uploadCode = 0;
        return std::nullopt;
    }
    if (k == 1) {
        s.uploadCode = c.request.code;
        s.uploadNext = 1;
        s.uploadTotal = n;
        s.upload.clear();
    }
    if (s.uploadCode != c.request.code || k != s.uploadNext || n != s.uploadTotal) {
        s.uploadCode = 0;
        return std::nullopt;
    }
    auto first = c.request.payload.begin() +
                 std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(c.size()));
    auto last = c.request.payload.end();
    if (last != first && *(last - 1) == 0)
        --last;
    s.upload.append(first, last);
    ++s.uploadNext;
    if (k < n)
        return std::string();
    s.uploadCode = 0;
    return std::move(s.upload);
}

// The list up to and including its end mark "#" (never the first byte), or
// nothing when it has none.
std::optional<std::string> UpToEndMark(const std::string &list)
{
    const auto end = list.find('#', 1);
    if (end == std::string::npos)
        return std::nullopt;
    return list.substr(0, end + 1);
}

void SetParameterListCmd(Context &c)
{
    auto list = Collect(c);
    if (!list)
        return c.status8(1);
    if (list->empty() && c.u8(0) < c.u8(1))
        return c.status8(0); // more packages follow
    auto marked = UpToEndMark(*list);
    if (!marked)
        return c.status8(1);
    c.model.stored.parameterList = *marked;
    c.status8(0);
}

// A table names its axis in its first two bytes: "X1", "X2" or "X3".
void SetErrorCompTableCmd(Context &c)
{
    auto table = Collect(c);
    if (!table)
        return c.status8(1);
    if (table->empty() && c.u8(0) < c.u8(1))
        return c.status8(0);
    auto marked = UpToEndMark(*table);
    if (!marked || marked->size() < 3 || (*marked)[0] != 'X')
        return c.status8(1);
    const int a = (*marked)[1] - '1';
    if (!c.model.validAxis(a))
        return c.status8(1);
    c.model.stored.compTables[a] = *marked;
    c.status8(0);
}

} // namespace

void RegisterTableHandlers(HandlerTable &t)
{
    t[cmd::Get_SPC_Value] = GetSpcValueCmd;
    t[cmd::Get_MeasSerie_Value] = GetMeasSerieValueCmd;
    t[cmd::Get_ParameterList] = GetParameterListCmd;
    t[cmd::Get_ErrorCompTable] = GetErrorCompTableCmd;
    t[cmd::Set_ParameterList] = SetParameterListCmd;
    t[cmd::Set_ErrorCompTable] = SetErrorCompTableCmd;
}

} // namespace tavosim::detail
