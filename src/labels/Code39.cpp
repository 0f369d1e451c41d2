/*
 * Maps each Code 39 character to its bar/space pattern in one constant table, and answers two
 * queries from it: the list of carriable characters and the pattern of a single character.
 */
#include "labels/Code39.h"

namespace mercalo::labels {

namespace {

// One table row: a UTF-16 code unit and its nine-letter pattern.
struct Entry {
    char16_t character;
    const char *pattern;
};

// Bar/space widths of each character: five bars and four spaces, three of the nine wide.
constexpr Entry kTable[] = {
    {u'0', "nnnwwnwnn"}, {u'1', "wnnwnnnnw"}, {u'2', "nnwwnnnnw"}, {u'3', "wnwwnnnnn"},
    {u'4', "nnnwwnnnw"}, {u'5', "wnnwwnnnn"}, {u'6', "nnwwwnnnn"}, {u'7', "nnnwnnwnw"},
    {u'8', "wnnwnnwnn"}, {u'9', "nnwwnnwnn"},
    {u'A', "wnnnnwnnw"}, {u'B', "nnwnnwnnw"}, {u'C', "wnwnnwnnn"}, {u'D', "nnnnwwnnw"},
    {u'E', "wnnnwwnnn"}, {u'F', "nnwnwwnnn"}, {u'G', "nnnnnwwnw"}, {u'H', "wnnnnwwnn"},
    {u'I', "nnwnnwwnn"}, {u'J', "nnnnwwwnn"}, {u'K', "wnnnnnnww"}, {u'L', "nnwnnnnww"},
    {u'M', "wnwnnnnwn"}, {u'N', "nnnnwnnww"}, {u'O', "wnnnwnnwn"}, {u'P', "nnwnwnnwn"},
    {u'Q', "nnnnnnwww"}, {u'R', "wnnnnnwwn"}, {u'S', "nnwnnnwwn"}, {u'T', "nnnnwnwwn"},
    {u'U', "wwnnnnnnw"}, {u'V', "nwwnnnnnw"}, {u'W', "wwwnnnnnn"}, {u'X', "nwnnwnnnw"},
    {u'Y', "wwnnwnnnn"}, {u'Z', "nwwnwnnnn"},
    {u'-', "nwnnnnwnw"}, {u'.', "wwnnnnwnn"}, {u' ', "nwwnnnwnn"}, {u'$', "nwnwnwnnn"},
    {u'/', "nwnwnnnwn"}, {u'+', "nwnnnwnwn"}, {u'%', "nnnwnwnwn"},
    {u'*', "nwnnwnwnn"},
};

} // namespace

QString code39Characters()
{
    QString s;
    // The string follows table order, so it runs digits, capitals, then symbols, giving 43
    // characters with "*" skipped.
    for (const Entry &e : kTable)
        if (e.character != u'*')
            s.append(QChar(e.character));
    return s;
}

const char *code39Pattern(QChar c)
{
    // A linear scan over 44 rows that compares the exact code unit, so 'a' matches nothing and
    // yields nullptr.
    for (const Entry &e : kTable)
        if (c.unicode() == e.character)
            return e.pattern;
    return nullptr;
}

} // namespace mercalo::labels
