/*
 * The button keeps an optional ManageDatasPort record, empty until setRecommandData assigns a
 * copy; recommandData returns it by reference, and assigning std::nullopt empties it again.
 */
#pragma once
// A button that carries one promotion of the hot-recommendation card.
#include "platform/ui/Button.h"
#include "store/ManageDatasPort.h"

#include <optional>

class RecommendButton : public tide::Button
{
    Q_OBJECT
public:
    explicit RecommendButton(QWidget *parent = nullptr)
        : tide::Button(parent)
    {
    }

    const std::optional<ManageDatasPort> &recommandData() const { return m_recommandData; }
    void setRecommandData(const std::optional<ManageDatasPort> &record) { m_recommandData = record; }

private:
    std::optional<ManageDatasPort> m_recommandData;
};
