#pragma once

class Node;
class PayloadSource;

// A Texture's payload: its pixels in the entry (width, height, type,
// Base64), or an image or model file the entry names.
void ReadTexturePayload(PayloadSource& source, Node* node);
