#pragma once
// Evaluates a FindFirst criteria text ("cod_aliquota= 3", "codbar like '8001#'",
// "flag_reg='A' and cod_sco= 4") against one row held in memory.
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace mercalo {

class Criteria {
public:
    // Throws DbError when the text cannot be read.
    explicit Criteria(const QString &text);
    ~Criteria();
    Criteria(Criteria &&) noexcept;
    Criteria &operator=(Criteria &&) noexcept;

    // `value` answers a column name (case-insensitive) with the row's value; an unknown
    // name throws DbError.
    bool matches(const std::function<QVariant(const QString &)> &value) const;

    // The dialect's pattern match: '*', '?', '#' (one digit), [list], [!list]; letter case ignored.
    static bool likeMatch(const QString &text, const QString &pattern);

    struct Node;
private:
    std::unique_ptr<Node> m_root;
};

} // namespace mercalo
