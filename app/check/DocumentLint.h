#pragma once

namespace core {
class Document;
}

namespace app {

// Logs, against the node each is about, the mistakes that load without a
// word and then change the picture: a scene without a camera, a clip with
// no scene, no length or a track that does not exist, clips that overlap on
// one track, a drawable with a mesh but no material, a camera that sees
// no depth, a tempo that never moves, a document without a movie. Run once
// the document is up to date.
void LintDocument(core::Document* document);

}  // namespace app
