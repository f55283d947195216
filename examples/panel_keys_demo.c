/* panel_keys_demo: works the device's front panel from the PC. It types a
 * value on the keypad, shows the LCD after each key, and leaves the entry
 * with the key below the arrows so the display is as it was.
 *
 *   panel_keys_demo [DEVICE] [KEYS]     KEYS: digits, "-" and ".", default 12.5
 *
 * The device refuses keys that come faster than it takes them
 * (Tavo_KeyError); the demo then waits a moment and sends the key again. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "example_error.h"

enum { KEY_MINUS = 11, KEY_POINT = 12, KEY_LEAVE = 13, LCD_TEXT_AT = 5, LCD_TEXT_LENGTH = 12 };

static int fail(const char *what, uint32_t code)
{
    return example_fail("panel_keys_demo", what, code);
}

static void pause_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static uint32_t press(int32_t handle, int32_t key)
{
    uint32_t rc = TavoSetKey(handle, key);
    for (int retry = 0; rc == Tavo_KeyError && retry < 5; ++retry) {
        pause_ms(50);
        rc = TavoSetKey(handle, key);
    }
    return rc;
}

/* Prints the main display of the LCD record: 12 characters from byte 5. */
static uint32_t show_lcd(int32_t handle, const char *after)
{
    uint8_t record[100];
    int32_t length = 0;
    uint32_t rc = TavoGet_LCD_Data(handle, record, sizeof record, &length);
    if (rc != 0)
        return rc;
    if (length < LCD_TEXT_AT + LCD_TEXT_LENGTH || memcmp(record, "posi", 4) != 0) {
        printf("%-6s (no display record)\n", after);
        return 0;
    }
    printf("%-6s [%.*s]\n", after, LCD_TEXT_LENGTH, (const char *)record + LCD_TEXT_AT);
    return 0;
}

static int32_t key_code(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c == '-')
        return KEY_MINUS;
    if (c == '.')
        return KEY_POINT;
    return -1;
}

int main(int argc, char **argv)
{
    const char *device = argc > 1 ? argv[1] : "127.0.0.1";
    const char *keys = argc > 2 ? argv[2] : "12.5";
    uint32_t address = 0;
    int32_t handle = 0;
    uint32_t rc;

    for (const char *k = keys; *k; ++k) {
        if (key_code(*k) < 0) {
            fprintf(stderr, "panel_keys_demo: '%c' is no key; use digits, '-' and '.'\n", *k);
            return 2;
        }
    }
    if ((rc = TavoGetHostIP(device, &address)) != 0)
        return fail("looking up the device", rc);
    if ((rc = TavoOpen(address, &handle, 0, NULL, 0)) != 0)
        return fail("connecting to the device", rc);

    int failed = 0;
    if ((rc = show_lcd(handle, "start")) != 0)
        failed = fail("reading the LCD", rc);
    for (const char *k = keys; *k && !failed; ++k) {
        char label[2] = {*k, 0};
        if ((rc = press(handle, key_code(*k))) != 0)
            failed = fail("pressing a key", rc);
        else if ((rc = show_lcd(handle, label)) != 0)
            failed = fail("reading the LCD", rc);
    }
    if ((rc = press(handle, KEY_LEAVE)) != 0)
        failed = fail("leaving the entry", rc);
    else if (!failed && (rc = show_lcd(handle, "leave")) != 0)
        failed = fail("reading the LCD", rc);
    TavoClose(handle);
    return failed;
}
