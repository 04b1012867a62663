// Talks to the server's "mcp" route with the MCP client SDK over streamable
// HTTP: node client.mjs <url> <bearer token>. Prints one JSON document of
// what each step gave, or exits non-zero on an unexpected failure.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token] = process.argv.slice(2);
const transport = new StreamableHTTPClientTransport(new URL(url), {
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: "orvane-mcp-test", version: "1.0.0" });

async function failure(step) {
  try {
    await step();
    return null;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
}

await client.connect(transport);
const report = {
  serverVersion: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  tools: (await client.listTools()).tools,
  echo: await client.callTool({ name: "mcp-test-echo", arguments: { text: "hello" } }),
  failing: await client.callTool({ name: "mcp-test-fail", arguments: {} }),
  unknown: await failure(() => client.callTool({ name: "mcp-test-missing", arguments: {} })),
  prompts: (await client.listPrompts()).prompts,
  prompt: await client.getPrompt({ name: "mcp-test-skill" }),
  unknownPrompt: await failure(() => client.getPrompt({ name: "mcp-test-no-skill" })),
  ping: await client.ping(),
};
await client.close();
console.log(JSON.stringify(report));
