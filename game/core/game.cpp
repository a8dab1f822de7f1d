// The room-escape game layer.
namespace keyhole {}
