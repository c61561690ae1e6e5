// The built-in diffuse shader: on this fixed-function device it draws with
// the vertex-lit passes.
Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" { }
}

SubShader {
    LOD 200
    UsePass "VertexLit/VERTEX"
    UsePass "VertexLit/VERTEXLM"
}

Fallback "VertexLit"
}
