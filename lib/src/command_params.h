// Command parameters by name. A wrapper names a parameter as its row of the
// command table does; the compiler finds it in the row and checks the C++
// type against the parameter's wire type, so a misspelt name, a parameter
// of another command or a 48-bit count read into 32 bits does not compile:
//
//     CommandFor<Cmd_GetPosition> cmd(conn);
//     cmd.Set<"Channel">(channel);
//     if (uint32_t r = cmd.Execute(&length)) return r;
//     return cmd.Get<"Position">(&position);
//
// A few rows give one name to several parameters (the Status forms of a
// reply, the value fields of InputConfig); `Nth` picks the later ones in
// row order, counting from 0.
#pragma once

#include "commands.h"

#include <cstddef>

// A parameter name as a template argument.
template <std::size_t N>
struct ParamName {
    char Text[N];
    consteval ParamName(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            Text[i] = text[i];
    }
};

namespace command_params {

constexpr bool sameName(const char *a, const char *b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The slot of the nth parameter called `name` in one side of a row. A name
// the row does not have ends the compilation at the throw.
constexpr int32_t find(const ParamDescriptor *slots, int32_t count, const char *name, int nth)
{
    for (int32_t i = 0; i < count; ++i)
        if (sameName(slots[i].Name, name) && nth-- == 0)
            return i;
    throw "the command's row has no parameter of this name";
}

consteval bool isNumber(int32_t type)
{
    return type == PT_U8 || type == PT_U16 || type == PT_U24 || type == PT_U32;
}

} // namespace command_params

// The slot of a parameter in its row, for code that picks parameters at run
// time (a family of commands that share a reply, entries of a list).
template <CommandIndex C, ParamName Name, int Nth = 0>
inline constexpr int32_t RequestParam = command_params::find(Commands[C].Request,
                                                             Commands[C].RequestCount, Name.Text,
                                                             Nth);
template <CommandIndex C, ParamName Name, int Nth = 0>
inline constexpr int32_t ReplyParam = command_params::find(Commands[C].Reply,
                                                           Commands[C].ReplyCount, Name.Text, Nth);

// One exchange of command C with its parameters named.
template <CommandIndex C>
class CommandFor : public Command {
public:
    explicit CommandFor(Connection &conn) : Command(conn, C) {}

    template <ParamName Name, int Nth = 0>
    CommandFor &Set(uint32_t value)
    {
        constexpr int32_t i = RequestParam<C, Name, Nth>;
        static_assert(command_params::isNumber(Commands[C].Request[i].Type),
                      "not a number parameter");
        Command::Set(i, value);
        return *this;
    }

    template <ParamName Name, int Nth = 0>
    CommandFor &SetBytes(const void *data, int32_t length)
    {
        constexpr int32_t i = RequestParam<C, Name, Nth>;
        static_assert(Commands[C].Request[i].Type == PT_Bytes, "not a byte-string parameter");
        Command::SetBytes(i, data, length);
        return *this;
    }

    template <ParamName Name, int Nth = 0>
    uint32_t Get(uint32_t *value, int32_t extraOffset = 0)
    {
        constexpr int32_t i = ReplyParam<C, Name, Nth>;
        static_assert(command_params::isNumber(Commands[C].Reply[i].Type),
                      "not a number parameter (a 48-bit count is read into int64_t)");
        return Command::Get(i, value, extraOffset);
    }

    template <ParamName Name, int Nth = 0>
    uint32_t Get(int64_t *value, int32_t extraOffset = 0)
    {
        constexpr int32_t i = ReplyParam<C, Name, Nth>;
        static_assert(Commands[C].Reply[i].Type == PT_Pos48, "not a 48-bit count");
        return Command::Get(i, value, extraOffset);
    }

    template <ParamName Name, int Nth = 0>
    uint32_t GetBytes(void *destination, int32_t length, int32_t extraOffset = 0)
    {
        constexpr int32_t i = ReplyParam<C, Name, Nth>;
        static_assert(Commands[C].Reply[i].Type == PT_Bytes, "not a byte-string parameter");
        return Command::GetBytes(i, destination, length, extraOffset);
    }

    // The row's only request parameter, whatever the row calls it: for
    // families of commands that each carry one value.
    CommandFor &SetOnly(uint32_t value)
    {
        static_assert(Commands[C].RequestCount == 1 &&
                          command_params::isNumber(Commands[C].Request[0].Type),
                      "the row has more than one request parameter, or no number");
        Command::Set(0, value);
        return *this;
    }

    // The row's only reply parameter, whatever the row calls it.
    uint32_t GetOnly(uint32_t *value)
    {
        static_assert(Commands[C].ReplyCount == 1 &&
                          command_params::isNumber(Commands[C].Reply[0].Type),
                      "the row has more than one reply parameter, or no number");
        return Command::Get(0, value);
    }

    uint32_t GetOnlyBytes(void *destination, int32_t length, int32_t extraOffset = 0)
    {
        static_assert(Commands[C].ReplyCount == 1 && Commands[C].Reply[0].Type == PT_Bytes,
                      "the row has more than one reply parameter, or no byte string");
        return Command::GetBytes(0, destination, length, extraOffset);
    }
};
