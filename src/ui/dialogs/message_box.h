// The program's message boxes: titled "kelvaMIRON" unless told otherwise, buttons in the UI
// language.
#pragma once
#include <QString>

#include <vector>

#include "engine/option_fields.h"

class QWidget;

namespace km::ui {

/// A warning with an OK button; returns when the user closed it.
void ShowWarning(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));
/// An information box with an OK button.
void ShowInformation(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));
/// A question with Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));

/// The text naming the values that were out of range and now hold their defaults: at most ten
/// of them, then how many in all; empty when there are none.
QString ReplacedValuesText(const std::vector<engine::ReplacedValue>& replaced);
/// A warning with that text, unless nothing was replaced.
void ShowReplacedValues(QWidget* parent, const std::vector<engine::ReplacedValue>& replaced,
                        const QString& title = QStringLiteral("kelvaMIRON"));

}  // namespace km::ui
