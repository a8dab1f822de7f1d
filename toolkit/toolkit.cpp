// The UI toolkit layer: widgets, panels, the touch dispatcher and localisation live here.
namespace keyhole::toolkit {}
