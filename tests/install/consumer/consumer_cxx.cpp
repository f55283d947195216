// The installed header from C++: the error table through TavoGetErrorInfo.
#include <cstdio>
#include <string>

#include <tavolink.h>

int main()
{
    char name[64] = "";
    if (TavoGetErrorInfo(Tavo_ConnTimeout, name, sizeof name, nullptr, 0) != 0)
        return 1;
    std::printf("%s\n", std::string(name) == "Tavo_ConnTimeout" ? "ok" : name);
    return std::string(name) == "Tavo_ConnTimeout" ? 0 : 1;
}
