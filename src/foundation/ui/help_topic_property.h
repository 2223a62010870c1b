#pragma once
// The dynamic property by which a dialog names the help topic its F1 shows, for a dialog whose
// nearest page is neither its own Help button's nor its opener's.

namespace ds {

inline constexpr char HelpTopicProperty[] = "ds.helpTopic";

} // namespace ds
