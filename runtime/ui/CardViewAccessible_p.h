// The card view's accessibility: the view as a list and each card as an item of it.
#pragma once

class TVEMOCustomCardView;
class TVEMOCardViewItem;

// Registers the factory that answers the view's interface; once per process.
void InstallCardViewAccessibility();

// Tell assistive technology what changed; nothing happens while none listens.
void CardViewAccessibleFocusChanged(TVEMOCustomCardView& view, TVEMOCardViewItem* node);
void CardViewAccessibleSelectionChanged(TVEMOCustomCardView& view);
void CardViewAccessibleCheckedChanged(TVEMOCustomCardView& view, TVEMOCardViewItem& node);
void CardViewAccessibleReordered(TVEMOCustomCardView& view);
