/*
 * Declares the tools-card cell and the delegate it reports icon taps to. The cell creates its
 * button and label as children of its content view and keeps a copy of the entry it shows.
 */
#pragma once
// One tool of the tools card: its icon button over its name.
#include "common/WeakInterface.h"
#include "navigation/BrowerButton.h"
#include "platform/ui/CollectionView.h"
#include "store/NavCardModelDatas.h"

#include <QLabel>
#include <optional>

// Implemented by whoever shows the card. toolBtnCLick gets the button itself, so the handler reads
// the entry from its navCardData().
class AlwaysUsedToolsDelegate
{
public:
    virtual ~AlwaysUsedToolsDelegate() = default;
    // The tool's icon was tapped.
    virtual void toolBtnCLick(BrowerButton *button) = 0;
};

class AlwaysUsedTools : public tide::CollectionViewCell
{
    Q_OBJECT
public:
    explicit AlwaysUsedTools(const QRectF &frame, QWidget *parent = nullptr);

    BrowerButton *toolBtn() const { return m_toolBtn; }
    QLabel *toolName() const { return m_toolName; }
    // The entry last given to setUsedtoolNavCardData; the button keeps its own copy.
    const std::optional<NavCardModelDatas> &UsedtoolNavCardData() const { return m_tool; }
    void setUsedtoolNavCardData(const std::optional<NavCardModelDatas> &tool);

    AlwaysUsedToolsDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(AlwaysUsedToolsDelegate *delegate) { m_delegate = delegate; }

private:
    BrowerButton *m_toolBtn;
    QLabel *m_toolName;
    std::optional<NavCardModelDatas> m_tool;
    tide::WeakInterface<AlwaysUsedToolsDelegate> m_delegate;
};
