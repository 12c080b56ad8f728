// What the menus, the tool bar and the timeline make their commands with.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace ordavex {

// The action, its shortcuts and its tooltip, which names the first shortcut.
QAction* MakeAction(QObject* parent, const QString& text, const QString& tip,
                    const QList<QKeySequence>& keys);

}  // namespace ordavex
